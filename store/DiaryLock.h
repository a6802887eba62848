#pragma once

#include "Files.h"

#include <QLockFile>
#include <QString>

namespace store {

// The lock every copy takes before it reads a file it is about to replace. It lies in date/notes,
// beside the archive and never in it: the reader lists every file there. A copy that was killed
// leaves its lock behind; QLockFile sees that its process is gone and takes it over.
class DiaryLock
{
public:
    explicit DiaryLock(const QString &notesFolder);

    // Empty when taken; otherwise why not, as a failure to save the file at path.
    Failure take(const QString &path);
    void release();

private:
    QString m_folder;
    QLockFile m_lock;
};

} // namespace store
