#include "Worker.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace store {

namespace {
thread_local Qt::HANDLE t_startedBy = nullptr;
} // namespace

Qt::HANDLE startingThread()
{
    return t_startedBy ? t_startedBy : QThread::currentThreadId();
}

QThreadPool &readingPool()
{
    // Never destroyed: destroying a pool waits for its threads (Qt's global pool is destroyed
    // with the application object), so a thread stuck on a dead disk would keep the program
    // from ending. Such a thread also keeps its slot, hence far more threads than cores.
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(qMax(64, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
}

QThreadPool &writingPool()
{
    // Never destroyed, as the reading pool, and for the same reason.
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(1);
        created->setExpiryTimeout(-1);
        // A draft handed over just before the end (the close box's answer) still reaches the
        // disk, unless the disk keeps it waiting.
        qAddPostRoutine([] { waitForWriting(3000); });
        return created;
    }();
    return *pool;
}

void startWritingTask(std::function<void()> task)
{
    const Qt::HANDLE starter = startingThread();
    writingPool().start([starter, task = std::move(task)] {
        t_startedBy = starter;
        task();
        t_startedBy = nullptr;
    });
}

bool waitForWriting(int msecs)
{
    return writingPool().waitForDone(msecs);
}

void startReadingTask(std::function<void()> task)
{
    const Qt::HANDLE starter = startingThread();
    readingPool().start([starter, task = std::move(task)] {
        t_startedBy = starter;
        task();
        t_startedBy = nullptr;
    });
}

} // namespace store
