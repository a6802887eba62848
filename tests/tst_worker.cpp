#include "store/Worker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <thread>

using namespace store;

namespace {

const char endWhileReadingArgument[] = "--end-while-reading";

// The program of endsWithoutWaitingForAHeldReading(): it ends while a reading it started is held
// for a minute, as by a disk that stopped answering.
int endWhileReading(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    static QSemaphore started;
    const QFuture<int> held = startReading<int>([] {
        started.release();
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    });
    started.acquire();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}

} // namespace

class tst_worker : public QObject
{
    Q_OBJECT

private slots:
    void workCountsAsItsStartersThread();
    void resultComesOnTheWatchersThread();
    void watcherGoneBeforeTheResultHearsNothing();
    void endsWithoutWaitingForAHeldReading();
};

// The stand-ins for the system calls fail a call when the thread that made the plan, or a worker
// it started, makes it; a pool thread that kept an earlier starter would fail the calls of others.
void tst_worker::workCountsAsItsStartersThread()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    QCOMPARE(startingThread(), self);

    QCOMPARE(startReading<Qt::HANDLE>([] { return startingThread(); }).result(), self);

    // Work started from work counts as the first starter's.
    const auto nested
        = [] { return startReading<Qt::HANDLE>([] { return startingThread(); }).result(); };
    QCOMPARE(startReading<Qt::HANDLE>(nested).result(), self);

    // The pool's threads are used again: work another thread starts is that thread's, and a
    // thread the store did not start counts as its own.
    Qt::HANDLE other = nullptr;
    Qt::HANDLE fromOther = nullptr;
    QScopedPointer<QThread> thread(QThread::create([&] {
        other = QThread::currentThreadId();
        fromOther = startReading<Qt::HANDLE>([] { return startingThread(); }).result();
    }));
    thread->start();
    QVERIFY(thread->wait(30000));
    QVERIFY(other != self);
    QCOMPARE(fromOther, other);

    QCOMPARE(startReading<Qt::HANDLE>([] { return startingThread(); }).result(), self);
}

void tst_worker::resultComesOnTheWatchersThread()
{
    QFutureWatcher<QString> watcher;
    Qt::HANDLE heardOn = nullptr;
    QString heard;
    connect(&watcher, &QFutureWatcherBase::finished, this, [&] {
        heardOn = QThread::currentThreadId();
        heard = watcher.result();
    });
    Qt::HANDLE ranOn = nullptr;
    watcher.setFuture(startReading<QString>([&ranOn] {
        ranOn = QThread::currentThreadId();
        return QStringLiteral("001. 01.04.2012");
    }));
    QTRY_COMPARE(heard, QStringLiteral("001. 01.04.2012"));
    QCOMPARE(heardOn, QThread::currentThreadId());
    QVERIFY(ranOn != QThread::currentThreadId());
}

// A screen closed while its listing was held: the listing comes later to no one.
void tst_worker::watcherGoneBeforeTheResultHearsNothing()
{
    auto letGo = std::make_shared<QSemaphore>();
    int heard = 0;
    {
        QFutureWatcher<int> watcher;
        connect(&watcher, &QFutureWatcherBase::finished, this, [&heard] { ++heard; });
        watcher.setFuture(startReading<int>([letGo] {
            letGo->acquire();
            return 1;
        }));
    }
    letGo->release();
    QVERIFY(readingPool().waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(heard, 0);
}

void tst_worker::endsWithoutWaitingForAHeldReading()
{
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer took;
    took.start();
    program.start(QCoreApplication::applicationFilePath(), {endWhileReadingArgument});
    QVERIFY2(program.waitForStarted(30000), qPrintable(program.errorString()));
    // It would take a minute if it waited.
    const bool ended = program.waitForFinished(30000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 ms").arg(took.elapsed())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], endWhileReadingArgument) == 0)
        return endWhileReading(argc, argv);
    QCoreApplication app(argc, argv);
    tst_worker test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_worker.moc"
