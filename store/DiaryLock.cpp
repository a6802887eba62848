#include "DiaryLock.h"

#include "Diary.h"
#include "DiaryFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace store {

namespace {

// Long enough for another copy to put even the largest day file in place; a copy that hangs
// holding the lock then costs a failed save, not a program that never answers.
constexpr int lockWaitMilliseconds = 10000;
constexpr int lockPollMilliseconds = 5;

// Set once at start-up, read by saves on any thread.
std::atomic<DiaryLock::WaitHook> waitHook{nullptr};

} // namespace

void DiaryLock::setWaitHook(WaitHook hook)
{
    waitHook.store(hook);
}

DiaryLock::DiaryLock(const QString &notesFolder)
    : m_file(DiaryFolders::inNotes(notesFolder).lock())
    , m_ownerFile(DiaryFolders::inNotes(notesFolder).lockOwner())
{}

DiaryLock::~DiaryLock()
{
    release();
}

Failure DiaryLock::take(const QString &path)
{
    int error = 0;
    Attempt attempt = tryTake(error);
    if (attempt == Attempt::Held) {
        if (seams::waitingForLock)
            seams::waitingForLock();
        attempt = waitFor(error);
    }
    switch (attempt) {
    case Attempt::Taken:
        return {};
    case Attempt::Held:
        return failureAt(path, Failure::Busy);
    case Attempt::Failed:
        break;
    }
    // Without date/notes there is no archive in it either: the missing folder is what to say.
    if (!QFileInfo(QFileInfo(m_file).path()).isDir())
        return failureAt(path, Failure::NoSuchFolder);
    // A full or read-only disk refuses the file itself as much as its lock: said of the file.
    if (error == EROFS || error == ENOSPC
#ifdef EDQUOT
        || error == EDQUOT
#endif
    )
        return failureAt(path, Failure::SystemError, error);
    Failure failure = failureAt(path, Failure::LockFailed, error);
    failure.lock = QDir::toNativeSeparators(m_file);
    return failure;
}

DiaryLock::Attempt DiaryLock::waitFor(int &error)
{
    const WaitHook hook = waitHook.load();
    QElapsedTimer clock;
    clock.start();
    Attempt attempt = Attempt::Held;
    while (attempt == Attempt::Held && clock.elapsed() < lockWaitMilliseconds) {
        if (hook)
            hook();
        QThread::msleep(lockPollMilliseconds);
        attempt = tryTake(error);
    }
    return attempt;
}

} // namespace store
