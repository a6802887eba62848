#pragma once

#include "Files.h"

#include <QByteArray>
#include <QString>

// The access password, kept in the settings file only as a salted Argon2id hash.
namespace store {

// The password box takes no more, so a longer password could never be typed.
inline constexpr int maxPasswordLength = 10;

struct PasswordHash
{
    enum Status { Ok, Missing, Unreadable, Invalid };
    Status status = Missing;
    QByteArray hash;
    Failure failure; // the settings file, and the system's reason when it could not be read
};

PasswordHash readPasswordHash(const QString &settingsPath);

// True only when typed is the password the hash was made from, in full and case by case.
bool verifyPassword(const QByteArray &hash, const QString &typed);

// What the gate learns of a typed password: the setting, and whether the password opens it.
struct PasswordCheck
{
    PasswordHash setting;
    bool opens = false;
    // The password does not open it and the hash was made from an empty password, which the
    // password box can never send.
    bool emptyPassword = false;
};

// Reads the settings file and checks typed (UTF-8) against its hash, then wipes typed. It pays
// the hash's cost, a tenth of a second and 64 MiB as shipped: run it off the GUI thread.
PasswordCheck checkPassword(const QString &settingsPath, QByteArray &typed);
// The hash was made from an empty password, which the password box can never send.
bool isEmptyPasswordHash(const QByteArray &hash);

// A fresh salted hash; empty when the memory it needs is not to be had.
QByteArray hashPassword(const QString &password);

// Puts the hash into the settings file atomically; every other line stays as it was. A file
// that is there but cannot be read is left alone, so its other settings are never lost.
SaveResult writePasswordHash(const QString &settingsPath, const QByteArray &hash);

} // namespace store
