#include "FileBytes.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

using namespace store;

#ifdef Q_OS_UNIX
namespace {

// When set, the process kills itself at that call of the system's calls that put a written
// file in place, so the kill falls exactly between two of the steps.
int killAtPlacingCall = 0;

#ifdef Q_OS_LINUX
void countPlacingCall()
{
    if (killAtPlacingCall > 0 && --killAtPlacingCall == 0)
        raise(SIGKILL);
}
#endif

} // namespace
#endif

#ifdef Q_OS_LINUX
extern "C" int rename(const char *from, const char *to) noexcept
{
    using Rename = int (*)(const char *, const char *);
    static const auto next = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    countPlacingCall();
    return next(from, to);
}

extern "C" int linkat(int fromDir, const char *from, int toDir, const char *to, int flags) noexcept
{
    using Linkat = int (*)(int, const char *, int, const char *, int);
    static const auto next = reinterpret_cast<Linkat>(dlsym(RTLD_NEXT, "linkat"));
    countPlacingCall();
    return next(fromDir, from, toDir, to, flags);
}
#endif

#ifdef Q_OS_UNIX
namespace {

const QString today = QStringLiteral("02.04.2012");
const int megabyte = 1 << 20;

const QString &alphabet()
{
    static const QString letters = QStringLiteral(
        "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ abcdefghij,.!?");
    return letters;
}

const QString &pattern()
{
    static const QString text = [] {
        QString all;
        all.reserve(megabyte + alphabet().size());
        while (all.size() < megabyte + alphabet().size())
            all += alphabet();
        return all;
    }();
    return text;
}

// About a megabyte that differs from the one before at every position, so a file that holds
// part of one generation and part of the next passes for neither.
QString generation(int n)
{
    QString text = QStringLiteral("поколение %1\r\n").arg(n);
    text += QStringView(pattern()).mid(n % alphabet().size(), megabyte);
    return text;
}

QByteArray generationBytes(int n)
{
    static const QByteArray bytes = encode(pattern());
    QByteArray all = encode(QStringLiteral("поколение %1\r\n").arg(n));
    all += QByteArrayView(bytes).sliced(n % alphabet().size(), megabyte);
    return all + "\r\n";
}

int generationOf(const QByteArray &bytes)
{
    const QByteArray prefix = encode(QStringLiteral("поколение "));
    if (!bytes.startsWith(prefix))
        return -1;
    bool ok = false;
    const int n = bytes.mid(prefix.size(), bytes.indexOf("\r\n") - prefix.size()).toInt(&ok);
    return ok ? n : -1;
}

struct Saver
{
    pid_t pid = -1;
    int acks = -1;
};

// A child that saves generation first, first + 1, ... and reports each finished save.
Saver startSaver(const QString &path, int first, int killAtCall)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        killAtPlacingCall = killAtCall;
        for (int n = first; n < first + 1000; ++n) {
            if (!save(path, generation(n)).ok)
                _exit(2);
            if (write(fds[1], &n, sizeof n) != sizeof n)
                _exit(3);
        }
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Waits for the killed child; the last generation it reported saved, or last when none.
int lastReported(const Saver &saver, int last, bool *killed)
{
    int status = 0;
    *killed = waitpid(saver.pid, &status, 0) == saver.pid && WIFSIGNALED(status)
              && WTERMSIG(status) == SIGKILL;
    int n = 0;
    while (read(saver.acks, &n, sizeof n) == sizeof n)
        last = n;
    close(saver.acks);
    return last;
}

// The file holds one whole generation: the one last reported, or the next one, whose save may
// have finished without being reported. Returns it, or -1 after a failed check.
int checkWhole(const QString &folder, const QString &name, int reported)
{
    const QByteArray bytes = readBytes(folder + QLatin1Char('/') + name);
    const int found = generationOf(bytes);
    [&] {
        QVERIFY2(found == reported || found == reported + 1,
                 qPrintable(QStringLiteral("generation %1 on disk after %2 was saved")
                                .arg(found)
                                .arg(reported)));
        QVERIFY2(bytes == generationBytes(found),
                 qPrintable(QStringLiteral("generation %1 is torn").arg(found)));
        // A temporary file left in view would be listed, and counted, as a day file.
        QCOMPARE(listFiles(folder).names, QStringList{name});
    }();
    return QTest::currentTestFailed() ? -1 : found;
}

} // namespace
#endif

class tst_robust_crash : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesTheOldOrTheNewContent();
    void killBetweenThePlacingStepsLeavesNoDayFileBehind_data();
    void killBetweenThePlacingStepsLeavesNoDayFileBehind();
};

void tst_robust_crash::killedSaveLeavesTheOldOrTheNewContent()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork() and SIGKILL");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString name = dayFileName(1, today);
    const QString path = dir.filePath(name);
    QVERIFY(save(path, generation(0)).ok);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(save(path, generation(1)).ok);
    const qint64 saveMicroseconds = qMax<qint64>(clock.nsecsElapsed() / 1000, 500);

    // Kills spread over about two saves fall into every stage of one.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int last = 1;
    int changes = 0;
    for (int kill = 0; kill < 200; ++kill) {
        const Saver saver = startSaver(path, last + 1, 0);
        QVERIFY(saver.pid > 0);
        usleep(useconds_t(random.bounded(saveMicroseconds * 2)));
        ::kill(saver.pid, SIGKILL);
        bool killed = false;
        const int reported = lastReported(saver, last, &killed);
        QVERIFY2(killed, "the saving process stopped by itself");
        const int found = checkWhole(dir.path(), name, reported);
        if (found < 0)
            qInfo("kill %d, random seed %u", kill, seed);
        QVERIFY(found >= 0);
        changes += found != last;
        last = found;
    }
    // Most kills must meet a save at work, not a process still starting.
    QVERIFY2(changes >= 50, qPrintable(QStringLiteral("only %1 kills after a save").arg(changes)));
#endif
}

void tst_robust_crash::killBetweenThePlacingStepsLeavesNoDayFileBehind_data()
{
    QTest::addColumn<int>("call");
    for (int call = 1; call <= 6; ++call)
        QTest::addRow("killed at call %d", call) << call;
}

void tst_robust_crash::killBetweenThePlacingStepsLeavesNoDayFileBehind()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's rename() and linkat() to be interposed");
#else
    QFETCH(int, call);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString name = dayFileName(1, today);
    QVERIFY(save(dir.filePath(name), generation(0)).ok);

    // Every save replaces a file that is there, so each makes at least two placing calls.
    const Saver saver = startSaver(dir.filePath(name), 1, call);
    QVERIFY(saver.pid > 0);
    bool killed = false;
    const int reported = lastReported(saver, 0, &killed);
    QVERIFY(killed);
    QVERIFY(checkWhole(dir.path(), name, reported) >= 0);

    // A later save goes through whatever the killed one left.
    QVERIFY(save(dir.filePath(name), generation(100)).ok);
    QCOMPARE(readBytes(dir.filePath(name)), generationBytes(100));
    QCOMPARE(listFiles(dir.path()).names, QStringList{name});
#endif
}

QTEST_GUILESS_MAIN(tst_robust_crash)
#include "tst_robust_crash.moc"
