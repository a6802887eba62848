#pragma once

#include "Files.h"

#include <QString>
#include <QStringList>

// The diary's folder and its rules: one day file per day in date/notes/archive, named by day
// number and date, the newest entry first; the notepad's date/notes/note beside it.
namespace store {

// Resolves a relative path below base one component at a time, matching each component without
// regard to case when the exact spelling is not there, so "date/Notes/archive" and
// "date/notes/archive" name the same folder. Components that match nothing keep their spelling.
QString resolveCaseless(const QString &base, const QString &relative);

QString archiveFolder(const QString &appPath);
QString noteFile(const QString &appPath);

// The day number with leading zeros to three digits.
QString dayNumberText(qint64 number);
// Number, ". ", and the date; characters no file name can hold become "-".
QString dayFileName(qint64 number, const QString &dateText);

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool isPlainFileName(const QString &name);

struct Listing
{
    bool ok = false;
    QStringList names;
    Failure failure;
};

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

// Puts the entry in front of what the day file holds at this moment (nothing, if it is not
// there yet). When the file is there but cannot be read, nothing is written.
SaveResult
addEntry(const QString &folder, const QString &dayFile, const QString &header, const QString &text);

// Replaces a day file's whole text; the name must be a plain name inside the folder.
SaveResult rewriteDayFile(const QString &folder, const QString &dayFile, const QString &text);

} // namespace store
