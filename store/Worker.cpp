#include "Worker.h"

#include <QSemaphore>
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

// On the pool's threads, which stay for the next work: a new thread may wait for a free core
// until the starting thread waits in its turn, after what the work was to run beside.
WorkerTask::WorkerTask(std::function<void()> work)
{
    const Qt::HANDLE starter = startingThread();
    auto done = std::make_shared<QSemaphore>();
    const auto run = [starter, work, done] {
        t_startedBy = starter;
        work();
        t_startedBy = nullptr;
        done->release();
    };
    m_done = done;
    // With every thread of the pool taken the work runs now, as it would without one.
    if (!QThreadPool::globalInstance()->tryStart(run))
        run();
}

WorkerTask::~WorkerTask()
{
    wait();
}

void WorkerTask::wait()
{
    if (m_done) {
        m_done->acquire();
        m_done.reset();
    }
}

} // namespace store
