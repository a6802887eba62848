#include "DiaryLock.h"

#include "Diary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace store {

namespace {

// Long enough for another copy to put even the largest day file in place; a copy that hangs
// holding the lock then costs a failed save, not a program that never answers.
constexpr int lockWaitMilliseconds = 10000;
constexpr int lockPollMilliseconds = 5;

// Closing the window ends the program, and would take the screen away under the save that
// waits; a close meanwhile is refused, as a click is held back.
class CloseHeldBack : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

DiaryLock::DiaryLock(const QString &notesFolder)
    : m_file(notesFolder + QStringLiteral("/.lock"))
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

// The window goes on drawing itself and its clock; what the user does meanwhile waits in the
// queue until the save is over, so no handler runs twice at once.
DiaryLock::Attempt DiaryLock::waitFor(int &error)
{
    QCoreApplication *application = QCoreApplication::instance();
    const bool drawing = application && application->thread() == QThread::currentThread();
    CloseHeldBack closeHeldBack;
    if (drawing)
        application->installEventFilter(&closeHeldBack);
    QElapsedTimer clock;
    clock.start();
    Attempt attempt = Attempt::Held;
    while (attempt == Attempt::Held && clock.elapsed() < lockWaitMilliseconds) {
        if (drawing)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(lockPollMilliseconds);
        attempt = tryTake(error);
    }
    if (drawing)
        application->removeEventFilter(&closeHeldBack);
    return attempt;
}

} // namespace store
