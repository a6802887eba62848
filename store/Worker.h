#pragma once

#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>
#include <optional>

class QSemaphore;

namespace store {

// The thread that started the work the caller runs in, or the caller's own thread outside such
// work: stand-ins for the system calls count the work a thread moved aside as its own.
Qt::HANDLE startingThread();

// A function run on one of the program's worker threads while the caller goes on. It never
// outlives its object: wait() and the destructor both wait for it to return.
class WorkerTask
{
public:
    explicit WorkerTask(std::function<void()> work);
    ~WorkerTask();
    WorkerTask(const WorkerTask &) = delete;
    WorkerTask &operator=(const WorkerTask &) = delete;

    void wait();

private:
    std::shared_ptr<QSemaphore> m_done;
};

// Work that runs while the caller goes on, its result taken once it is needed.
template<class Result>
class Worker
{
public:
    explicit Worker(std::function<Result()> work)
        : m_result(std::make_shared<std::optional<Result>>())
        , m_task([result = m_result, work = std::move(work)] { result->emplace(work()); })
    {}

    // Waits for the work, then hands over its result.
    Result take()
    {
        m_task.wait();
        return std::move(**m_result);
    }

private:
    std::shared_ptr<std::optional<Result>> m_result;
    WorkerTask m_task;
};

} // namespace store
