#include "Worker.h"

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
    // Never destroyed: a pool's destructor waits for its threads, as Qt's global pool does when
    // the application object goes, and one held by a dead disk would hold the program's end.
    // A thread so held keeps its place, so the pool allows many more threads than cores.
    static QThreadPool *const pool = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(qMax(64, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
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
