#include "DiaryLock.h"

#include "Diary.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace store {

namespace {

// Long enough for another copy to put even the largest day file in place; a copy that hangs
// holding the lock then costs a failed save, not a program that never answers.
constexpr int lockWaitMilliseconds = 10000;

} // namespace

DiaryLock::DiaryLock(const QString &notesFolder)
    : m_folder(notesFolder)
    , m_lock(notesFolder + QStringLiteral("/.lock"))
{}

Failure DiaryLock::take(const QString &path)
{
    if (m_lock.tryLock(0))
        return {};
    if (m_lock.error() == QLockFile::LockFailedError) {
        if (seams::waitingForLock)
            seams::waitingForLock();
        if (m_lock.tryLock(lockWaitMilliseconds))
            return {};
    }
    if (m_lock.error() == QLockFile::LockFailedError)
        return failureAt(path, Failure::Busy);
    // QLockFile keeps the system's error to itself; the folder tells what it most likely was.
    const QFileInfo folder(m_folder);
    if (!folder.isDir())
        return failureAt(path, Failure::NoSuchFolder);
    const QStorageInfo disk(m_folder);
    if (disk.isReadOnly())
        return failureAt(path, Failure::SystemError, EROFS);
    if (disk.bytesAvailable() < 4096)
        return failureAt(path, Failure::SystemError, ENOSPC);
    if (!folder.isWritable())
        return failureAt(path, Failure::SystemError, EACCES);
    Failure failure = failureAt(path, Failure::SystemError);
    failure.reason = QStringLiteral("не удалось создать файл %1")
                         .arg(QDir::toNativeSeparators(m_lock.fileName()));
    return failure;
}

void DiaryLock::release()
{
    m_lock.unlock();
}

} // namespace store
