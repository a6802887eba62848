#include "FileBytes.h"
#include "OtherCopy.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "store/Diary.h"
#include "store/DiaryLock.h"
#include "wording/Messages.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "SystemCalls.h"

#include <sys/fsuid.h>
#endif

using namespace store;

namespace {

const QString dayName = QStringLiteral("001. 02.04.2012");
const QByteArray oldDay = "[10:00:00]\r\nold\r\n\r\n\r\n";
// What adding `new` at 12:00:00 to oldDay must give: the new entry goes in front and the old bytes
// follow unchanged.
const QByteArray newDay = "[12:00:00]\r\nnew\r\n\r\n[10:00:00]\r\nold\r\n\r\n\r\n";

// A fresh diary: date/notes/archive with one day file in it.
struct Diary
{
    Diary()
    {
        QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
        QVERIFY(QDir().mkpath(archive()));
        writeBytes(dayFile(), oldDay);
    }
    QString notes() const { return dir.filePath(QStringLiteral("date/notes")); }
    QString archive() const { return notes() + QStringLiteral("/archive"); }
    QString lock() const { return notes() + QStringLiteral("/.lock"); }
    QString dayFile() const { return archive() + QLatin1Char('/') + dayName; }

    QTemporaryDir dir;
};

#ifdef Q_OS_LINUX
// Root passes every permission check; for a while this thread meets them as an ordinary user
// would. The file system identity is the thread's own, so the rest of the program keeps root's.
class AsUser
{
public:
    AsUser()
        : m_root(geteuid() == 0)
    {
        if (m_root) {
            setfsgid(65534);
            // When this id leaves 0, Linux also takes the thread's capabilities that override file
            // permissions out of effect; setting it back to 0 in the destructor brings them back.
            setfsuid(65534);
        }
    }
    ~AsUser()
    {
        if (m_root) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    // With two copies, the one destroyed first would give root's identity back while the other was
    // still in use.
    AsUser(const AsUser &) = delete;
    AsUser &operator=(const AsUser &) = delete;

private:
    bool m_root;
};

// So that the ordinary user can reach the diary at all.
void openToUsers(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}
#endif

// An entry added on a thread of its own, so that a save that hangs fails the test instead of
// hanging it. A save still hanging when the test gives up is left to run into the void.
struct Attempt
{
    // Guards `done` and `result`. Once finishedWithin() has returned true the test reads `result`
    // without it, as the thread writes nothing more after setting `done`.
    std::mutex mutex;
    bool done = false;
    SaveResult result;
};

// Starts one addEntry() with a fixed day, time and text, and returns without waiting for it. The
// thread owns copies of its arguments and a share of the Attempt, so both stay valid for a save
// that is still stuck after the test has returned.
std::shared_ptr<Attempt> addOnAThread(const QString &archive, bool asUser)
{
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, archive, asUser] {
#ifdef Q_OS_LINUX
        // Has to be created inside the thread, because the file system identity belongs to the
        // calling thread. A null pointer leaves the identity as it is.
        std::unique_ptr<AsUser> user(asUser ? new AsUser : nullptr);
#else
        Q_UNUSED(asUser)
#endif
        SaveResult result
            = addEntry(archive, dayName, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
        // Taken after the save has returned: held during the save, it would block the polling in
        // finishedWithin() and defeat the deadline.
        std::lock_guard<std::mutex> lock(attempt->mutex);
        attempt->result = result;
        attempt->done = true;
    }).detach();
    return attempt;
}

bool finishedWithin(const std::shared_ptr<Attempt> &attempt, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(attempt->mutex);
            if (attempt->done)
                return true;
        }
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(5);
    }
}

} // namespace

class tst_lock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void hostileLockGivesAMessageAtOnce_data();
    void hostileLockGivesAMessageAtOnce();
    void lockOfACopyThatDiedIsFreeAtOnce_data();
    void lockOfACopyThatDiedIsFreeAtOnce();
    void missingNotesFolderIsSaidSo();
    void saveWaitsForALiveCopy();
    void windowIsDrawnWhileTheSaveWaits();
    void readOnlyNotesFolderNamesTheLocksFolder_data();
    void readOnlyNotesFolderNamesTheLocksFolder();
    void savesGoOnWhereTheSystemKeepsNoLocks_data();
    void savesGoOnWhereTheSystemKeepsNoLocks();
    void failingOwnerFileCallLeavesTheDayWholeAndSaysSo_data();
    void failingOwnerFileCallLeavesTheDayWholeAndSaysSo();
    void ownerFileOfACopyThatIsGoneIsTakenOver_data();
    void ownerFileOfACopyThatIsGoneIsTakenOver();
    void copiesWithoutLocksNeverHoldTheOwnerFileTogether();
};

void tst_lock::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_lock::hostileLockGivesAMessageAtOnce_data()
{
    QTest::addColumn<QString>("plant");
    QTest::addColumn<bool>("asUser");
    QTest::addColumn<QString>("why");
    const QString notRegular = QStringLiteral("не обычный файл");
    QTest::newRow("a folder") << "folder" << false << notRegular;
#ifdef Q_OS_LINUX
    QTest::newRow("a pipe") << "fifo" << false << notRegular;
    QTest::newRow("a link to a pipe") << "link to fifo" << false << notRegular;
    QTest::newRow("a link to an endless device") << "link to /dev/zero" << false << notRegular;
    QTest::newRow("a dangling link") << "dangling link" << false << notRegular;
    QTest::newRow("a link to a file elsewhere") << "link to file" << false << notRegular;
    // This row runs as an ordinary user, because root may write to a file of mode 0444 and the
    // save would then not be refused.
    QTest::newRow("a lock the user may not write")
        << "unwritable" << true << QStringLiteral("нет прав доступа");
#endif
}

void tst_lock::hostileLockGivesAMessageAtOnce()
{
    QFETCH(QString, plant);
    QFETCH(bool, asUser);
    QFETCH(QString, why);
    Diary diary;
#ifndef Q_OS_LINUX
    Q_UNUSED(plant)
    QVERIFY(QDir().mkdir(diary.lock()));
    const auto attempt = addOnAThread(diary.archive(), asUser);
    QVERIFY2(finishedWithin(attempt, 2000), "no answer within 2 s");
#else
    const QByteArray lock = QFile::encodeName(diary.lock());
    const QByteArray elsewhere = QFile::encodeName(diary.dir.filePath(QStringLiteral("elsewhere")));
    if (plant == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(lock.constData(), 0600) == 0);
    } else if (plant == QLatin1String("link to fifo")) {
        QVERIFY(::mkfifo(elsewhere.constData(), 0600) == 0);
        QVERIFY(::symlink(elsewhere.constData(), lock.constData()) == 0);
    } else if (plant == QLatin1String("link to /dev/zero")) {
        QVERIFY(::symlink("/dev/zero", lock.constData()) == 0);
    } else if (plant == QLatin1String("folder")) {
        QVERIFY(::mkdir(lock.constData(), 0700) == 0);
    } else if (plant == QLatin1String("dangling link")) {
        QVERIFY(::symlink(elsewhere.constData(), lock.constData()) == 0);
    } else if (plant == QLatin1String("link to file")) {
        writeBytes(QFile::decodeName(elsewhere), "mine");
        QVERIFY(::symlink(elsewhere.constData(), lock.constData()) == 0);
    } else if (plant == QLatin1String("unwritable")) {
        writeBytes(diary.lock(), "");
        QVERIFY(::chmod(lock.constData(), 0444) == 0);
        openToUsers(diary.dir.path());
    }
    struct stat before;
    QVERIFY(::lstat(lock.constData(), &before) == 0);

    const auto attempt = addOnAThread(diary.archive(), asUser);
    if (!finishedWithin(attempt, 2000)) {
        // Lets a save blocked in opening the pipe go, so that its thread can end.
        const int writer = ::open(elsewhere.constData(), O_WRONLY | O_NONBLOCK);
        const int direct = ::open(lock.constData(), O_WRONLY | O_NONBLOCK);
        QThread::msleep(50);
        ::close(writer);
        ::close(direct);
        QFAIL("no answer within 2 s");
    }
#endif
    const QString message = wording::saveFailureText(attempt->result.failure);
    QVERIFY(!attempt->result.ok);
    QVERIFY2(message.contains(why), qUtf8Printable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(diary.lock())), qUtf8Printable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(diary.dayFile())), qUtf8Printable(message));
    QCOMPARE(readBytes(diary.dayFile()), oldDay);
    // What stands there is not the program's to take away.
#ifndef Q_OS_LINUX
    QVERIFY(QFileInfo(diary.lock()).isDir());
#else
    struct stat after;
    QVERIFY(::lstat(lock.constData(), &after) == 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
#endif
}

void tst_lock::lockOfACopyThatDiedIsFreeAtOnce_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<int>("minutesOld");
    QTest::addColumn<bool>("pipeBeside");
    // Killed between creating its lock and writing into it, a moment ago.
    QTest::newRow("an empty lock") << QByteArray("") << 0 << false;
    // As earlier versions left their lock: the process, the program and the machine.
    QTest::newRow("a lock naming a process that is gone")
        << QByteArray("2147483646\nlumidary\nnowhere\n") << 0 << false;
#ifdef Q_OS_UNIX
    QTest::newRow("an old lock with a pipe beside it") << QByteArray("") << 60 << true;
#endif
}

void tst_lock::lockOfACopyThatDiedIsFreeAtOnce()
{
    QFETCH(QByteArray, left);
    QFETCH(int, minutesOld);
    QFETCH(bool, pipeBeside);
    Diary diary;
    writeBytes(diary.lock(), left);
    if (minutesOld > 0) {
        QFile file(diary.lock());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld),
                                 QFileDevice::FileModificationTime));
    }
#ifdef Q_OS_UNIX
    if (pipeBeside)
        QVERIFY(
            ::mkfifo(QFile::encodeName(diary.lock() + QStringLiteral(".rmlock")).constData(), 0600)
            == 0);
#endif

    QElapsedTimer clock;
    clock.start();
    const auto attempt = addOnAThread(diary.archive(), false);
    if (!finishedWithin(attempt, 2000)) {
#ifdef Q_OS_UNIX
        const int writer
            = ::open(QFile::encodeName(diary.lock() + QStringLiteral(".rmlock")).constData(),
                     O_WRONLY | O_NONBLOCK);
        QThread::msleep(50);
        ::close(writer);
#endif
        QFAIL("no answer within 2 s");
    }
    QVERIFY2(attempt->result.ok, qUtf8Printable(wording::saveFailureText(attempt->result.failure)));
    QCOMPARE(readBytes(diary.dayFile()), newDay);
    QVERIFY2(clock.elapsed() < 1000, "waited for a lock nobody held");
    Q_UNUSED(pipeBeside)

#ifdef Q_OS_UNIX
    // And once more for a copy killed while it held the lock.
    {
        OtherCopy other(diary.notes());
        QVERIFY(other.isHeld());
        other.end();
    }
    clock.restart();
    const SaveResult again
        = addEntry(diary.archive(), dayName, QStringLiteral("[13:00:00]"), QStringLiteral("x"));
    QVERIFY2(again.ok, qUtf8Printable(wording::saveFailureText(again.failure)));
    QVERIFY2(clock.elapsed() < 1000, "waited for the lock of a killed copy");
#endif
}

void tst_lock::missingNotesFolderIsSaidSo()
{
    // No folder for the lock is no folder for the day file either: that is what the user reads.
    Diary diary;
    QVERIFY(QDir(diary.notes()).removeRecursively());
    const SaveResult added
        = addEntry(diary.archive(), dayName, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
    QCOMPARE(added.failure.kind, Failure::NoSuchFolder);
    // The refused save must not bring the folder back by creating it for its lock.
    QVERIFY(!QFileInfo::exists(diary.notes()));
}

void tst_lock::saveWaitsForALiveCopy()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork()");
#else
    // Another process, not another thread: the system keeps such locks per process or per open
    // file, and a lock that only held within one process would pass a test of threads.
    Diary diary;
    OtherCopy other(diary.notes());
    QVERIFY(other.isHeld());
    bool waited = false;
    std::thread finishing;
    seams::waitingForLock = [&] {
        waited = true;
        // The other copy finishes its save a moment later; the store's wait runs no event loop.
        finishing = std::thread([&] {
            QThread::msleep(300);
            other.end();
        });
    };
    QElapsedTimer clock;
    clock.start();
    const SaveResult added
        = addEntry(diary.archive(), dayName, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
    seams::waitingForLock = nullptr;
    if (finishing.joinable())
        finishing.join();
    QVERIFY(waited);
    QVERIFY2(added.ok, qUtf8Printable(wording::saveFailureText(added.failure)));
    QVERIFY(clock.elapsed() >= 300);
    QVERIFY2(clock.elapsed() < 2000, "went on long after the other copy let go");
    QCOMPARE(readBytes(diary.dayFile()), newDay);
#endif
}

void tst_lock::windowIsDrawnWhileTheSaveWaits()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    QWidget *add = program.Show(QStringLiteral("addnote"));
    QVERIFY(QTest::qWaitForWindowExposed(add));
    auto *box = control<QPlainTextEdit>(add, QStringLiteral("Text1"));
    auto *clock = control<QLabel>(add, QStringLiteral("Label2"));
    QVERIFY(box && clock);
    ProgramFixture::typeInto(box, QStringLiteral("A"));

    // Another copy holds the lock and lets go after half a second.
    DiaryLock other(program.path(QStringLiteral("date/notes")));
    QVERIFY(other.take(program.archive() + QStringLiteral("/x")).isEmpty());
    bool released = false;
    QTimer::singleShot(500, [&] {
        other.release();
        released = true;
    });
    // Part of the screen needs drawing anew meanwhile, as when another window moved off it.
    bool asked = false;
    int paints = 0;
    // And the user closes the window, willing to lose the text: the save it waits in must not
    // lose its screen, so the close waits until the save is over, and then ends the program.
    program.answer = true;
    bool closed = true;
    QTimer::singleShot(200, [&] {
        asked = true;
        clock->update();
        closed = add->close();
    });
    class PaintCounter : public QObject
    {
    public:
        PaintCounter(const bool &asked, int &paints)
            : m_asked(asked)
            , m_paints(paints)
        {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && m_asked)
                ++m_paints;
            return false;
        }
        const bool &m_asked;
        int &m_paints;
    } counter(asked, paints);
    clock->installEventFilter(&counter);

    QElapsedTimer elapsed;
    elapsed.start();
    program.click(QStringLiteral("addnote"), 0);
    clock->removeEventFilter(&counter);

    QVERIFY(released);
    QVERIFY2(elapsed.elapsed() < 2000, "the save went on long after the lock was free");
    QVERIFY2(paints >= 1, "the screen was not drawn while the save waited");
    QVERIFY(!closed);
    QCOMPARE(program.quits, 1);
    QVERIFY(program.messages.isEmpty());
    QVERIFY(program.loaded().isEmpty());
    const QStringList days = QDir(program.archive()).entryList(QDir::Files);
    QCOMPARE(days.size(), 1);
    QVERIFY(program.readFile(QStringLiteral("date/notes/archive/") + days.first())
                .endsWith("\r\nA\r\n\r\n\r\n"));
}

void tst_lock::readOnlyNotesFolderNamesTheLocksFolder_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("add screen") << "addnote";
    QTest::newRow("editor") << "EditNote";
}

void tst_lock::readOnlyNotesFolderNamesTheLocksFolder()
{
#ifndef Q_OS_LINUX
    QSKIP("permissions as the POSIX systems have them");
#else
    QFETCH(QString, screen);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString day = QStringLiteral("date/notes/archive/") + dayName;
    program.writeFile(day, oldDay);
    // The archive and the day file are made writable for everybody and the notes folder for
    // nobody, so what stops the ordinary user is the lock's folder. The message must therefore
    // name that folder as well as the day file.
    const QString notes = program.path(QStringLiteral("date/notes"));
    openToUsers(program.appPath());
    ::chmod(QFile::encodeName(program.archive()).constData(), 0777);
    ::chmod(QFile::encodeName(program.path(day)).constData(), 0666);
    ::chmod(QFile::encodeName(notes).constData(), 0555);

    if (screen == QLatin1String("EditNote")) {
        program.Show(QStringLiteral("readnote"));
        program.openEditorFromReader(0);
    } else {
        program.Show(screen);
    }
    auto *box = control<QPlainTextEdit>(program.screen(screen), QStringLiteral("Text1"));
    QVERIFY(box);
    box->moveCursor(QTextCursor::End);
    ProgramFixture::typeInto(box, QStringLiteral("A"));
    {
        // The identity changes just for the click. The block ends before the folder's mode is set
        // back, because an ordinary user could not change the mode of a folder owned by root.
        AsUser user;
        program.click(screen, 0);
    }
    ::chmod(QFile::encodeName(notes).constData(), 0755);

    QCOMPARE(program.messages.size(), 1);
    const QString message = program.messages.first().text;
    QVERIFY2(message.contains(QDir::toNativeSeparators(program.path(day))),
             qUtf8Printable(message));
    QVERIFY2(message.contains(QStringLiteral("нет прав доступа")), qUtf8Printable(message));
    QVERIFY2(message.contains(QDir::toNativeSeparators(notes)), qUtf8Printable(message));
    QCOMPARE(program.readFile(day), oldDay);
    // After a failed save the same screen is still loaded, so the typed text is not lost with it.
    QCOMPARE(program.loaded(), QStringList{screen});
    // The screen is still open at this point, and cleanup() fails if a window remains.
    program.shell.End();
#endif
}

void tst_lock::savesGoOnWhereTheSystemKeepsNoLocks_data()
{
    QTest::addColumn<int>("error");
    // NFS without its lock service; file systems that have no such call.
    QTest::newRow("ENOLCK") << ENOLCK;
    QTest::newRow("EOPNOTSUPP") << EOPNOTSUPP;
}

void tst_lock::savesGoOnWhereTheSystemKeepsNoLocks()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(int, error);
    Diary diary;
    syscalls::disarm();
    syscalls::alwaysFail("flock", error);
    const SaveResult added
        = addEntry(diary.archive(), dayName, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
    bool heldByOther = false;
    {
        // While one copy holds it, another gets no lock.
        DiaryLock one(diary.notes());
        DiaryLock other(diary.notes());
        QVERIFY(one.takeIfFree());
        heldByOther = other.takeIfFree();
    }
    syscalls::disarm();
    QVERIFY2(added.ok, qUtf8Printable(wording::saveFailureText(added.failure)));
    QCOMPARE(readBytes(diary.dayFile()), newDay);
    QVERIFY(!heldByOther);
    // Nothing of the lock is left behind; the day's version is kept beside the archive.
    QCOMPARE(QDir(diary.notes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"archive", "versions"}));
#endif
}

void tst_lock::failingOwnerFileCallLeavesTheDayWholeAndSaysSo_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("saves");
#ifdef Q_OS_LINUX
    // The owner file is written aside, then linked into place.
    for (const char *call : {"write", "link"}) {
        for (const auto &[name, error] : {std::pair{"EIO", EIO},
                                          std::pair{"ESTALE", ESTALE},
                                          std::pair{"ENOSPC", ENOSPC},
                                          std::pair{"EINTR", EINTR}})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(call, name)))
                << QString::fromLatin1(call) << error << (error == EINTR);
    }
#else
    QTest::newRow("elsewhere") << QString() << 0 << false;
#endif
}

// Where there is no flock, a call of the owner file that fails leaves the day as it was and a
// message naming the reason; an interrupted call is made again.
void tst_lock::failingOwnerFileCallLeavesTheDayWholeAndSaysSo()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QString, call);
    QFETCH(int, error);
    QFETCH(bool, saves);
    Diary diary;
    syscalls::disarm();
    syscalls::alwaysFail("flock", ENOLCK);
    syscalls::alsoFail(qPrintable(call), error);
    const SaveResult added
        = addEntry(diary.archive(), dayName, QStringLiteral("[12:00:00]"), QStringLiteral("new"));
    syscalls::disarm();
    if (saves) {
        QVERIFY2(added.ok, qUtf8Printable(wording::saveFailureText(added.failure)));
        QCOMPARE(readBytes(diary.dayFile()), newDay);
    } else {
        QVERIFY(!added.ok);
        QCOMPARE(added.failure.error, error);
        QVERIFY(added.failure.kind != store::Failure::NoSuchFolder);
        QCOMPARE(readBytes(diary.dayFile()), oldDay);
    }
    // No owner file, nor one written aside, is left to hold the diary.
    const QStringList left
        = QDir(diary.notes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QVERIFY2(left.filter(QStringLiteral(".owner")).isEmpty(), qPrintable(left.join(u' ')));
#endif
}

#ifdef Q_OS_LINUX
namespace {

QByteArray procLine(const QByteArray &path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed() : QByteArray();
}

// What an owner file says of a process: its number, its start, the boot and the machine.
QByteArray
ownerOf(qint64 pid, const QByteArray &start, const QByteArray &boot, const QByteArray &host)
{
    return QByteArray::number(pid) + ' ' + start + ' ' + boot + " 1x " + host + '\n';
}

QByteArray startOf(qint64 pid)
{
    const QByteArray line = procLine("/proc/" + QByteArray::number(pid) + "/stat");
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

QByteArray thisHost()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return name;
}

} // namespace
#endif

void tst_lock::ownerFileOfACopyThatIsGoneIsTakenOver_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("free");
    QTest::newRow("a process that ended") << "ended" << true;
    QTest::newRow("a process of an earlier boot") << "earlier boot" << true;
    QTest::newRow("a later process under the same number") << "number reused" << true;
    QTest::newRow("a copy killed while it took one over") << "killed taking over" << true;
    QTest::newRow("a process that runs") << "running" << false;
    QTest::newRow("a process on another machine") << "other machine" << false;
    QTest::newRow("a file being written") << "empty" << false;
}

void tst_lock::ownerFileOfACopyThatIsGoneIsTakenOver()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QString, owner);
    QFETCH(bool, free);
    Diary diary;
    const QByteArray boot = procLine("/proc/sys/kernel/random/boot_id");
    const QByteArray host = thisHost();
    const qint64 self = ::getpid();
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    QCOMPARE(::waitpid(ended, nullptr, 0), ended);
    const QString file = diary.lock() + QStringLiteral(".owner");
    QByteArray token;
    if (owner == QLatin1String("ended") || owner == QLatin1String("killed taking over"))
        token = ownerOf(ended, "1", boot, host);
    else if (owner == QLatin1String("earlier boot"))
        token = ownerOf(self, startOf(self), "00000000-0000-0000-0000-000000000000", host);
    else if (owner == QLatin1String("number reused"))
        token = ownerOf(self, "1", boot, host);
    else if (owner == QLatin1String("running"))
        token = ownerOf(1, startOf(1), boot, host);
    else if (owner == QLatin1String("other machine"))
        token = ownerOf(ended, "1", boot, host + "-elsewhere");
    writeBytes(file, token);
    if (owner == QLatin1String("killed taking over")) {
        // Its own token in the name by which the dead owner's file was to be replaced.
        const QByteArray tag
            = QCryptographicHash::hash(token, QCryptographicHash::Sha1).toHex().left(16);
        writeBytes(file + u'.' + QString::fromLatin1(tag), ownerOf(ended, "2", boot, host));
    }

    syscalls::disarm();
    syscalls::alwaysFail("flock", ENOLCK);
    bool taken = false;
    {
        DiaryLock lock(diary.notes());
        taken = lock.takeIfFree();
    }
    syscalls::disarm();
    QCOMPARE(taken, free);
    const QStringList left
        = QDir(diary.notes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (free)
        QCOMPARE(left, QStringList{"archive"});
    else
        QCOMPARE(readBytes(file), token);
#endif
}

// Copies of the program on a file system without flock(), each adding one to a count under the
// lock many times over, meeting the owner files of copies that died holding it: not one addition
// may be lost.
void tst_lock::copiesWithoutLocksNeverHoldTheOwnerFileTogether()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    Diary diary;
    const pid_t ended = fork();
    if (ended == 0)
        _exit(0);
    QCOMPARE(::waitpid(ended, nullptr, 0), ended);
    writeBytes(diary.lock() + QStringLiteral(".owner"),
               ownerOf(ended, "1", procLine("/proc/sys/kernel/random/boot_id"), thisHost()));
    const QString count = diary.dir.filePath(QStringLiteral("count"));
    writeBytes(count, "0");
    constexpr int copies = 4;
    constexpr int rounds = 40;
    QList<pid_t> children;
    for (int copy = 0; copy < copies; ++copy) {
        const pid_t pid = fork();
        if (pid == 0) {
            syscalls::disarm();
            syscalls::alwaysFail("flock", ENOLCK);
            QElapsedTimer clock;
            clock.start();
            for (int round = 0; round < rounds;) {
                if (clock.elapsed() > 20000)
                    _exit(3);
                DiaryLock lock(diary.notes());
                if (!lock.takeIfFree()) {
                    ::usleep(100);
                    continue;
                }
                const int n = readBytes(count).toInt();
                ::usleep(200);
                if (!writeFile(count, QByteArray::number(n + 1)).ok)
                    _exit(2);
                ++round;
                // Now and then a copy dies holding the lock, and the others race to take it over.
                if (round % 8 == 0) {
                    lock.release();
                    const pid_t dying = fork();
                    if (dying == 0) {
                        DiaryLock held(diary.notes());
                        while (!held.takeIfFree())
                            ::usleep(100);
                        _exit(0);
                    }
                    ::waitpid(dying, nullptr, 0);
                }
            }
            _exit(0);
        }
        children.append(pid);
    }
    for (const pid_t pid : std::as_const(children)) {
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
    QCOMPARE(readBytes(count).toInt(), copies * rounds);
    // The last to die left its lock; the next copy takes it over, and leaves nothing.
    syscalls::disarm();
    syscalls::alwaysFail("flock", ENOLCK);
    bool taken = false;
    {
        DiaryLock next(diary.notes());
        taken = next.takeIfFree();
    }
    syscalls::disarm();
    QVERIFY(taken);
    QCOMPARE(QDir(diary.notes()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"archive"});
#endif
}

QTEST_MAIN(tst_lock)
#include "tst_lock.moc"
