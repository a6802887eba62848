#pragma once

#include <QByteArray>
#include <QString>

// The desktop entry that the install lays beside the program, kept pointing at the program file
// when the folder is moved or copied.
namespace store {

// The desktop entry with its program (and an icon beside that program) moved to programFile and
// the icon beside it; empty when the entry already names programFile or names no lumidary
// program by its path.
QByteArray desktopEntryPointedAt(const QByteArray &entry, const QString &programFile);

// Rewrites folder/lumidary.desktop atomically when it names another lumidary program file than
// programFile, which lies in folder; writes nothing otherwise, and nothing through a link or
// into a file larger than an entry. True when it rewrote the entry.
bool refreshDesktopEntry(const QString &folder, const QString &programFile);

} // namespace store
