#pragma once

#include <QFuture>
#include <QPromise>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>

class QThreadPool;

namespace store {

// The thread that started the work the caller runs in, or the caller's own thread outside such
// work: stand-ins for the system calls count the work a thread moved aside as its own.
Qt::HANDLE startingThread();

// The pool that reads for the screens. The program never waits for it when it ends, nor a screen
// when it closes: what it runs only reads, and may be held by a disk that stopped answering.
QThreadPool &readingPool();

// The one thread that writes drafts of typed text, one write after the other. When the program
// ends it is given a short while to finish what it was handed, and never waited for longer: a
// disk that stopped answering must not hold the end.
QThreadPool &writingPool();
void startWritingTask(std::function<void()> task);
// Waits up to msecs for what the writing pool was handed; false when it is still at work.
bool waitForWriting(int msecs);

// The untyped half of startReading().
void startReadingTask(std::function<void()> task);

// Runs work that only reads (a listing, a count, a search) on the reading pool while the caller
// goes on; a QFutureWatcher of the caller's takes the result on the caller's thread. A watcher
// gone before the result came simply never hears of it.
template<class Result>
QFuture<Result> startReading(std::function<Result()> work)
{
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    startReadingTask([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

} // namespace store
