#pragma once

#include "Files.h"

#include <QList>
#include <QString>

namespace store {

// What stands at a name, the name itself looked at and never what a link leads to.
enum class Entry { Absent, File, Folder, Other, Failed };
Entry entryAt(const QString &path, int *error = nullptr);

// A folder of the owner's alone (0700) at path, made if absent (then *made) and on the disk; a
// link or anything else standing there is refused (NotRegularFile), never followed.
Failure makeRealFolder(const QString &path, bool *made = nullptr);
// A name the system said was already there: a real folder is the one wanted, anything else
// (a link, a file) is refused, and a look that failed is the failure.
Failure folderAlreadyThere(const QString &path);
// Removes a folder that is empty; anything in it keeps it.
void removeEmptyFolder(const QString &path);

struct FolderEntry
{
    QString name;
    Entry kind = Entry::Other;
    qint64 size = 0;
};
// Every entry of a real folder but "." and "..", without following any link.
Failure listFolder(const QString &folder, QList<FolderEntry> &entries);

// Removes a slot's files (links as links), what killed saves staged there, and the folder; a
// folder inside that is not the writer's own staging stays, and with it the slot.
bool removeSlotFolder(const QString &folder);

} // namespace store
