#include "store/Worker.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

using namespace store;

// The stand-ins for the system calls fail a call when the thread that made the plan, or a worker
// it started, makes it; a pool thread that kept an earlier starter would fail the calls of others.
class tst_worker : public QObject
{
    Q_OBJECT

private slots:
    void workCountsAsItsStartersThread();
    void destroyingWaitsForTheWork();
};

void tst_worker::workCountsAsItsStartersThread()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QCOMPARE(startingThread(), self);

    Worker<Qt::HANDLE> direct([] { return startingThread(); });
    QCOMPARE(direct.take(), self);

    // Work started from work counts as the first starter's.
    Worker<Qt::HANDLE> nested(
        [] { return Worker<Qt::HANDLE>([] { return startingThread(); }).take(); });
    QCOMPARE(nested.take(), self);

    // The pool's threads are used again: work another thread starts is that thread's, and a
    // thread the store did not start counts as its own.
    Qt::HANDLE other = nullptr;
    Qt::HANDLE fromOther = nullptr;
    QScopedPointer<QThread> thread(QThread::create([&] {
        other = QThread::currentThreadId();
        fromOther = Worker<Qt::HANDLE>([] { return startingThread(); }).take();
    }));
    thread->start();
    QVERIFY(thread->wait(30000));
    QVERIFY(other != self);
    QCOMPARE(fromOther, other);

    Worker<Qt::HANDLE> again([] { return startingThread(); });
    QCOMPARE(again.take(), self);
}

void tst_worker::destroyingWaitsForTheWork()
{
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        Worker<int> work([finished] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            finished->store(true);
            return 0;
        });
    }
    QVERIFY(finished->load());
}

QTEST_GUILESS_MAIN(tst_worker)
#include "tst_worker.moc"
