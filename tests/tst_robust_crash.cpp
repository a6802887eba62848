#include "FileBytes.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Listing.h"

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
#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <memory>
#endif
#ifdef Q_OS_LINUX
#include "SystemCalls.h"
#endif

using namespace store;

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

#ifdef Q_OS_UNIX
struct Saver
{
    pid_t pid = -1;
    int acks = -1;
    bool started() const { return pid > 0; }
};

const int started = -1;

// A child that saves generation first, first + 1, ... and reports that it started, then each
// finished save; with killAt, the first save kills it just before that system call, on a file
// system that cannot swap two files where noSwap says so.
Saver startSaver(const QString &path, int first, const char *killAt = nullptr, bool noSwap = false)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
#ifdef Q_OS_LINUX
        if (killAt)
            syscalls::killAt(killAt);
        if (noSwap)
            syscalls::alsoFail("renameat2", EINVAL);
#else
        Q_UNUSED(killAt)
        Q_UNUSED(noSwap)
#endif
        if (write(fds[1], &started, sizeof started) != sizeof started)
            _exit(3);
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
    while (read(saver.acks, &n, sizeof n) == sizeof n) {
        if (n != started)
            last = n;
    }
    close(saver.acks);
    return last;
}

bool waitUntilStarted(const Saver &saver)
{
    int first = 0;
    return read(saver.acks, &first, sizeof first) == ssize_t(sizeof first) && first == started;
}

void killSaver(const Saver &saver)
{
    ::kill(saver.pid, SIGKILL);
}

void pauseFor(qint64 microseconds)
{
    usleep(useconds_t(microseconds));
}
#endif

#ifdef Q_OS_WIN
const char saverOption[] = "--save-generations";
const int started = -1;

// The test program started again as a process that reports that it started, then saves
// generation first, first + 1, ... and reports each finished save, a line each.
int saveGenerations(const QString &path, int first)
{
    std::printf("%d\n", started);
    std::fflush(stdout);
    for (int n = first; n < first + 1000; ++n) {
        const SaveResult saved = save(path, generation(n));
        if (!saved.ok) {
            std::fprintf(stderr,
                         "save %d failed: kind %d, error %d %s\n",
                         n,
                         int(saved.failure.kind),
                         saved.failure.error,
                         qUtf8Printable(saved.failure.reason));
            return 2;
        }
        std::printf("%d\n", n);
        std::fflush(stdout);
    }
    return 0;
}

struct Saver
{
    std::shared_ptr<QProcess> process;
    bool started() const { return bool(process); }
};

Saver startSaver(const QString &path, int first)
{
    // Hundreds of processes are started and killed in a row, and under Wine a start now and then
    // fails outright while the killed ones go away; another try starts it. What is tested is the
    // file a killed save leaves, not the start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto process = std::make_shared<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {QLatin1String(saverOption), path, QString::number(first)});
        if (process->waitForStarted(30000))
            return {process};
        qWarning("saver did not start: %s", qPrintable(process->errorString()));
    }
    return {};
}

// A new process takes long to start here: the kill is timed from its first line.
bool waitUntilStarted(const Saver &saver)
{
    while (!saver.process->canReadLine()) {
        if (!saver.process->waitForReadyRead(30000))
            return false;
    }
    return saver.process->readLine().trimmed().toInt() == started;
}

void killSaver(const Saver &saver)
{
    // TerminateProcess: no handler of the program runs.
    saver.process->kill();
}

int lastReported(const Saver &saver, int last, bool *killed)
{
    *killed = saver.process->waitForFinished(30000)
              && saver.process->exitStatus() == QProcess::CrashExit;
    const QList<QByteArray> lines = saver.process->readAllStandardOutput().split('\n');
    // The last line may be cut short by the kill; only whole lines count.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const int n = lines.at(i).trimmed().toInt();
        if (n != started)
            last = n;
    }
    return last;
}

// Sleep() keeps to the system's timer ticks; a kill must fall anywhere within a save.
void pauseFor(qint64 microseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() / 1000 < microseconds) {
    }
}
#endif

// The file holds one whole generation: the one last reported, or the next one, whose save may
// have finished without being reported. Returns it, or -1 after a failed check.
int checkWhole(const QString &folder, const QString &name, int reported)
{
    const QByteArray bytes = readBytes(folder + QLatin1Char('/') + name);
    const int found = generationOf(bytes);
    [&] {
        QVERIFY2(found == reported || found == reported + 1,
                 qUtf8Printable(QStringLiteral("generation %1 on disk after %2 was saved")
                                    .arg(found)
                                    .arg(reported)));
        QVERIFY2(bytes == generationBytes(found),
                 qUtf8Printable(QStringLiteral("generation %1 is torn").arg(found)));
        // A temporary file left in view would be listed, and counted, as a day file.
        QCOMPARE(listFiles(folder).names, QStringList{name});
    }();
    return QTest::currentTestFailed() ? -1 : found;
}

} // namespace

class tst_robust_crash : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesTheOldOrTheNewContent();
    void killAtEachStepLeavesTheOldOrTheNewContent_data();
    void killAtEachStepLeavesTheOldOrTheNewContent();
    void failingCallFailsTheSaveAndKeepsTheOldFile_data();
    void failingCallFailsTheSaveAndKeepsTheOldFile();
    void lockOfAKilledCopyIsTakenOver();
    void twoCopiesSavingInOneFolderBothSucceed();
};

void tst_robust_crash::killedSaveLeavesTheOldOrTheNewContent()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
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
    // A loaded machine stretches the saves past the kills; more kills then make up for it.
    for (int kill = 0; kill < 200 || (changes < 50 && kill < 1000); ++kill) {
        const Saver saver = startSaver(path, last + 1);
        QVERIFY(saver.started());
        // Timed from the child's start, not from the fork, which a busy machine may delay.
        QVERIFY(waitUntilStarted(saver));
        pauseFor(random.bounded(saveMicroseconds * 2));
        killSaver(saver);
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
    QVERIFY2(changes >= 50,
             qUtf8Printable(QStringLiteral("only %1 kills after a save").arg(changes)));
}

void tst_robust_crash::killAtEachStepLeavesTheOldOrTheNewContent_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("noSwap");
    for (const char *call : {"mkostemp",
                             "fchown",
                             "fchmod",
                             "write",
                             "fdatasync",
                             "close",
                             "renameat2",
                             "fsync",
                             "unlink"})
        QTest::addRow("replacing, killed before %s", call) << QByteArray(call) << true << false;
    for (const char *call : {"mkostemp", "write", "fdatasync", "close", "rename", "fsync"})
        QTest::addRow("a new file, killed before %s", call) << QByteArray(call) << false << false;
    // Where the folder cannot swap, the old file is linked before a plain rename.
    for (const char *call : {"link", "rename", "fsync", "unlink"})
        QTest::addRow("no swapping, killed before %s", call) << QByteArray(call) << true << true;
}

void tst_robust_crash::killAtEachStepLeavesTheOldOrTheNewContent()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QByteArray, call);
    QFETCH(bool, replacing);
    QFETCH(bool, noSwap);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString name = dayFileName(1, today);
    const QString path = dir.filePath(name);
    if (replacing)
        QVERIFY(save(path, generation(0)).ok);

    const Saver saver = startSaver(path, 1, call.constData(), noSwap);
    QVERIFY(saver.pid > 0);
    bool killed = false;
    const int reported = lastReported(saver, 0, &killed);
    QVERIFY2(killed, "the save ran past the step without being killed");
    QCOMPARE(reported, 0);
    if (replacing || QFile::exists(path)) {
        QVERIFY(checkWhole(dir.path(), name, reported) >= 0);
    } else {
        QVERIFY(listFiles(dir.path()).names.isEmpty());
    }

    // A later save goes through whatever the killed one left.
    QVERIFY(save(path, generation(100)).ok);
    QCOMPARE(readBytes(path), generationBytes(100));
    QCOMPARE(listFiles(dir.path()).names, QStringList{name});
#endif
}

void tst_robust_crash::failingCallFailsTheSaveAndKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("saved");
    QTest::newRow("no staging file") << QByteArray("mkostemp") << EACCES << true << false;
    QTest::newRow("mode not copied") << QByteArray("fchmod") << EIO << true << false;
    QTest::newRow("disk full while writing") << QByteArray("write") << ENOSPC << true << false;
    QTest::newRow("I/O error while writing") << QByteArray("write") << EIO << true << false;
    QTest::newRow("file not synced") << QByteArray("fdatasync") << EIO << true << false;
    QTest::newRow("new file not synced") << QByteArray("fdatasync") << EIO << false << false;
#ifdef EDQUOT
    QTest::newRow("quota met at close") << QByteArray("close") << EDQUOT << true << false;
#endif
    QTest::newRow("swap refused") << QByteArray("renameat2") << EIO << true << false;
    QTest::newRow("new file not renamed") << QByteArray("rename") << EIO << false << false;
    QTest::newRow("folder not synced") << QByteArray("fsync") << EIO << true << false;
    QTest::newRow("folder of a new file not synced")
        << QByteArray("fsync") << EIO << false << false;
    // Not failures of the save: an owner that cannot be kept, a file system that cannot swap.
    QTest::newRow("owner not kept") << QByteArray("fchown") << EPERM << true << true;
    QTest::newRow("mode the mount cannot keep") << QByteArray("fchmod") << EPERM << true << true;
    QTest::newRow("no swapping here") << QByteArray("renameat2") << EINVAL << true << true;
}

void tst_robust_crash::failingCallFailsTheSaveAndKeepsTheOldFile()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    QFETCH(bool, replacing);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString name = dayFileName(1, today);
    const QString path = dir.filePath(name);
    const QByteArray old = "[10:00:00]\r\nold\r\n\r\n\r\n";
    if (replacing)
        writeBytes(path, old);

    syscalls::failAt(call.constData(), error);
    const int failedBefore = syscalls::failed;
    const SaveResult result = save(path, QStringLiteral("new"));
    syscalls::disarm();
    QCOMPARE(syscalls::failed, failedBefore + 1);
    QCOMPARE(result.ok, saved);
    if (saved) {
        QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    } else {
        QCOMPARE(result.failure.kind, Failure::SystemError);
        QCOMPARE(result.failure.error, error);
        QCOMPARE(readBytes(path), replacing ? old : QByteArray("<missing>"));
    }
    // Nothing left beside it, hidden or not.
    const QStringList left
        = QDir(dir.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(left, replacing || saved ? QStringList{name} : QStringList());
#endif
}

void tst_robust_crash::lockOfAKilledCopyIsTakenOver()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork() and SIGKILL");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("date/notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString name = dayFileName(1, today);
    writeBytes(archive + QLatin1Char('/') + name, "[10:00:00]\r\nold\r\n\r\n\r\n");

    // Killed with the day file read and the lock held.
    const pid_t pid = fork();
    if (pid == 0) {
        seams::betweenReadAndPlace = [] { raise(SIGKILL); };
        addEntry(archive, name, QStringLiteral("[11:00:00]"), QStringLiteral("lost"));
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("date/notes/.lock"))));

    const SaveResult added
        = addEntry(archive, name, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
    QVERIFY2(added.ok, qUtf8Printable(added.failure.path));
    QCOMPARE(readBytes(archive + QLatin1Char('/') + name),
             QByteArray("[12:00:00]\r\nnew\r\n\r\n[10:00:00]\r\nold\r\n\r\n\r\n"));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("date/notes")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"archive", "versions"}));
#endif
}

void tst_robust_crash::twoCopiesSavingInOneFolderBothSucceed()
{
#ifndef Q_OS_WIN
    QSKIP("only Windows stages a save in a folder beside the file");
#else
    // Each save makes a staging folder beside the file and takes it away after: two copies of
    // the program at work in one folder must not take away each other's.
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString first = dayFileName(1, today);
    const QString second = dayFileName(2, today);
    const Saver one = startSaver(dir.filePath(first), 0);
    const Saver other = startSaver(dir.filePath(second), 0);
    QVERIFY(one.started() && other.started());
    for (const Saver *saver : {&one, &other}) {
        QVERIFY(saver->process->waitForFinished(300000));
        QCOMPARE(saver->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(saver->process->exitCode(), 0);
    }
    QCOMPARE(listFiles(dir.path()).names, (QStringList{first, second}));
    QCOMPARE(readBytes(dir.filePath(first)), generationBytes(999));
    QCOMPARE(readBytes(dir.filePath(second)), generationBytes(999));
#endif
}

#ifdef Q_OS_WIN
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String(saverOption))
        return saveGenerations(arguments.at(2), arguments.at(3).toInt());
    tst_robust_crash test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#else
QTEST_GUILESS_MAIN(tst_robust_crash)
#endif
#include "tst_robust_crash.moc"
