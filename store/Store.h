#pragma once

#include <QString>
#include <QStringList>

// The data folder beside the program: day files in date/notes/archive and the note file
// date/notes/note, all single-byte Windows-1251 text with CR LF line breaks.
namespace store {

// What went wrong, in words a screen can put in front of the user.
struct Failure
{
    QString path;        // native spelling
    QString reason;      // the system's reason, or empty
    QString unencodable; // characters Windows-1251 cannot hold, each once, in order of appearance
    bool isEmpty() const { return path.isEmpty(); }
};

struct LoadResult
{
    bool ok = false;
    QString text;
    Failure failure;
};

struct SaveResult
{
    bool ok = false;
    Failure failure;
};

struct Listing
{
    bool ok = false;
    QStringList names;
    Failure failure;
};

// Resolves a relative path below base one component at a time, matching each component without
// regard to case when the exact spelling is not there, so "date/Notes/archive" and
// "date/notes/archive" name the same folder. Components that match nothing keep their spelling.
QString resolveCaseless(const QString &base, const QString &relative);

QString archiveFolder(const QString &appPath);
QString noteFile(const QString &appPath);
QString settingsFile(const QString &appPath);

// The day number with leading zeros to three digits.
QString dayNumberText(qint64 number);
// Number, ". ", and the date; characters no file name can hold become "-".
QString dayFileName(qint64 number, const QString &dateText);

bool exists(const QString &path);
// The whole file, without the one CR LF that save() puts after the text.
LoadResult load(const QString &path);
// Writes text followed by CR LF, atomically: the file holds the old content or the new one.
// Refuses text that Windows-1251 cannot hold, and leaves the file untouched then.
SaveResult save(const QString &path, const QString &text);

// Every file of the folder except hidden (leading full stop) and system files, in name order.
Listing listFiles(const QString &folder);
// Whether the folder is there to be listed: what listFiles() would say, without the names.
Listing checkFolder(const QString &folder);

struct Target
{
    QString name;
    bool exists = false; // the user already wrote today
};

// The day file a new entry goes into, given the count of day files and today's date.
Target chooseTarget(const QString &folder, qint64 count, const QString &dateText);

// The entry as it stands in a day file, in front of what the file already held.
QString entryText(const QString &header, const QString &text, const QString &oldContent);

// Characters of text outside Windows-1251, each once.
QString unencodableCharacters(const QString &text);

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Line breaks of a text box ("\n") to and from the files' CR LF.
QString toCrLf(const QString &boxText);
QString fromCrLf(const QString &fileText);

} // namespace store
