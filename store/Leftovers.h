#pragma once

#include <QDateTime>
#include <QString>

// What saves killed midway leave behind: a staged copy of the file beside it (a hidden file of
// the file's name and six letters or digits), on Windows a hidden staging folder holding it.
namespace store {

struct Swept
{
    int removed = 0; // staging files and folders
    qint64 bytes = 0;
};

// Removes the program's own leftovers from date/notes and its archive: regular files only, by
// their exact names, never through a link, and only those untouched for a minute before now, so
// that a save another copy of the program is making right now keeps its file.
Swept sweepLeftovers(const QString &appPath,
                     const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace store
