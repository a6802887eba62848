/*
 * Tests that the diary store keeps its files whole when disks fill, permissions are missing, or
 * pipes, devices and links stand where day files belong. Each test works in a temporary folder of
 * its own: it lays out files with raw bytes or system calls, runs store functions such as
 * listFiles(), chooseTarget(), load() and save() on them, then reads the disk back through helpers
 * such as readBytes(), everything() and modeOf() to see what really happened. Tests that depend on
 * missing permissions run their store calls in a child process that gave up root, and its exit
 * code is the verdict. A test skips itself where the platform or the user's rights cannot provide
 * its setup.
 */
#include "FileBytes.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Listing.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <numeric>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mount.h>
#endif

using namespace store;

namespace {

// Fixed rather than taken from the clock, so the expected names are constant: number 1 gives "001.
// 02.04.2012".
const QString today = QStringLiteral("02.04.2012");

// Everything in the folder, hidden entries included: a leftover temporary file shows here.
QStringList everything(const QString &folder)
{
    // Without QDir::System, pipes, device nodes and dangling links would be missing from the
    // result. Sorting by name lets tests compare the whole list with a literal one.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

#ifdef Q_OS_UNIX
// Runs body in a child process and returns its exit code, or -1 when it did not exit.
template<class Body>
int inChild(Body body)
{
    // The child gets a copy of the whole test program, so nothing it changes in memory reaches the
    // parent. It leaves by _exit(), which skips the exit handlers and does not flush output
    // buffers copied from the parent a second time.
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    // A failed fork is ruled out first, because waitpid(-1) would wait for any child at all. A
    // child killed by a signal also ends up as -1.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    // An exit status carries eight bits, so body has to return values from 0 to 255 to be told
    // apart.
    return WEXITSTATUS(status);
}

// What asOrdinaryUser() returns when the child could not give up root.
constexpr int rootKept = 10;

// Root may read and write anywhere, so body runs in a child that gave up root first; returns its
// exit code as inChild() does. The folder the test shut is opened again afterwards, so that the
// temporary folder can go.
template<class Body>
int asOrdinaryUser(const QString &shutFolder, Body body)
{
    const int outcome = inChild([&] {
        // The order matters: once setuid() has dropped root, setgroups() and setgid() would be
        // refused. A run that is not root skips this and goes straight to body. The codes body
        // returns must differ from rootKept, or a failed check would pass for a skip.
        if (getuid() == 0
            && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            return rootKept;
        return body();
    });
    // Done in the parent, which kept its rights. It runs whatever the outcome, so callers must not
    // count on the folder still being shut when this returns.
    chmod(QFile::encodeName(shutFolder).constData(), 0755);
    return outcome;
}
#endif

// How a write is made to fail.
enum WriteFault { FullDisk, FileSizeLimit, MissingFolder };

// What stands where a day file belongs.
enum Hostile { Pipe, LinkToPipe, LinkToZero, DeviceNode, LinkToDevice, SparseHuge, LinkToFolder };

#ifdef Q_OS_UNIX
// Stops the test program instead of letting it hang, should a read or a save wait for ever.
struct Watchdog
{
    // SIGALRM ends the process by default, so a call that blocks for a minute kills the run.
    Watchdog() { alarm(60); }
    // Cancels the pending alarm, also when a failed check returns early, so that it cannot go off
    // in a later test.
    ~Watchdog() { alarm(0); }
};

mode_t modeOf(const QString &path)
{
    // lstat() describes a link itself and not its target, so a link replaced by a regular file
    // shows as a changed mode. Zero means that nothing could be examined at the path.
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}
#endif

} // namespace

// QTest::addColumn() and QFETCH need the enums as meta types. The macro has to stand outside any
// namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(WriteFault)
Q_DECLARE_METATYPE(Hostile)

class tst_robust_store : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table whose rows the slot of the same name is run with.
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void folderInPlaceOfTheDayFileIsNotWritten();
    void readOnlyFolderRefusesAnOrdinaryUser();
    void unreadableArchiveIsAFailedListing();
    void linkedDayFileStaysALink();
    void hostileFileIsLeftOutAndNeverReadOrReplaced_data();
    void hostileFileIsLeftOutAndNeverReadOrReplaced();
    void newFilesAreTheOwnersAloneAndReplacedOnesKeepTheirs_data();
    void newFilesAreTheOwnersAloneAndReplacedOnesKeepTheirs();
    void linkPlantedAtAStagingNameIsNotFollowed();
    void linksAreListedByWhatTheyPointTo();
    void oddFilesAreListedAndReadWithoutLoss_data();
    void oddFilesAreListedAndReadWithoutLoss();
    void nameThatIsNoTextIsLeftAlone();
    void fiftyMegabyteDayFileRoundTrips();
    void hundredThousandDayFilesAreCountedAndNumbered();
    void archiveFolderIsUsedAsSpelledOnDisk_data();
    void archiveFolderIsUsedAsSpelledOnDisk();
};

void tst_robust_store::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<WriteFault>("fault");
    QTest::newRow("full disk") << FullDisk;
    QTest::newRow("file size limit") << FileSizeLimit;
    QTest::newRow("folder gone") << MissingFolder;
}

// Saves a day file, makes a second save fail in the way the row names, then checks that the old
// text is intact and that no staging file is left behind.
void tst_robust_store::failedWriteKeepsTheOldFile()
{
    QFETCH(WriteFault, fault);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // Set up before the first save, so that the old file lies on the small disk too. Being
    // declared after dir, it is destroyed before the temporary folder is.
    SmallDisk disk(dir.path(), "256k");
    // The other two faults do not depend on the small disk, so they run without it.
    if (fault == FullDisk && !disk.mounted())
        QSKIP("no small disk can be mounted here");
    const QString name = dayFileName(1, today);
    const QString path = dir.filePath(name);
    const QString old = QStringLiteral("[10:00:00]\r\nстарая запись\r\n\r\n");
    QVERIFY(save(path, old).ok);

    SaveResult result;
    switch (fault) {
    case FullDisk:
        // Fill what is left, then ask for more than the disk can hold.
        QVERIFY(disk.fill());
        result = save(path, QStringLiteral("[12:30:00]\r\nновая\r\n\r\n") + old);
        break;
    case FileSizeLimit:
#ifdef Q_OS_UNIX
        // The save runs inside the helper, so that the limit applies to it and not to the checks
        // that follow.
        result = underFileSizeLimit([&] { return save(path, QString(100000, QLatin1Char('a'))); });
#else
        QSKIP("needs a file size limit");
#endif
        break;
    case MissingFolder:
        // The day file's name is asked for inside a folder that does not exist. This case returns
        // by itself, because the failing path is not that of the old file; the listing shows that
        // no folder called "missing" was made.
        result = save(dir.filePath(QStringLiteral("missing/") + name), old);
        QVERIFY(!result.ok);
        QVERIFY(saysWhy(result.failure));
        QCOMPARE(everything(dir.path()), QStringList{name});
        return;
    }
    QVERIFY(!result.ok);
    // The failure has to name the file the caller asked for, not a staging file the save may have
    // been writing.
    QCOMPARE(result.failure.path, QDir::toNativeSeparators(path));
    QVERIFY(saysWhy(result.failure));
    // save() adds a line end and load() takes one off again, so the text comes back equal although
    // it already ends in empty lines.
    QCOMPARE(load(path).text, old);
    QCOMPARE(listFiles(dir.path()).names, QStringList{name});
    // The filler made by disk.fill() is the one extra entry allowed. It sorts first because of its
    // dot.
    const QStringList left = fault == FullDisk ? QStringList{".filler", name} : QStringList{name};
    QCOMPARE(everything(dir.path()), left);
}

void tst_robust_store::folderInPlaceOfTheDayFileIsNotWritten()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // Today's day file is a folder: it is no day file, so the next number is chosen, and that
    // name is a folder as well.
    const QString name = dayFileName(1, today);
    QVERIFY(QDir(dir.path()).mkpath(name + QStringLiteral("/inside")));
    // A file inside makes the folder non-empty and shows afterwards whether a save removed or
    // replaced it.
    writeBytes(dir.filePath(name + QStringLiteral("/inside/keep")), "kept");

    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QVERIFY(listing.names.isEmpty());
    // The folder is not counted, so the count is 0 and number 1 is chosen as a new file: the very
    // name the folder occupies. The save below therefore runs into it.
    const Target target = chooseTarget(dir.path(), listing.names.size(), today);
    QCOMPARE(target.name, name);
    QVERIFY(!target.exists);
    QVERIFY(!load(dir.filePath(name)).ok);

    const SaveResult result = save(dir.filePath(target.name), QStringLiteral("запись"));
    QVERIFY(!result.ok);
    QVERIFY(saysWhy(result.failure));
    QCOMPARE(readBytes(dir.filePath(name + QStringLiteral("/inside/keep"))), QByteArray("kept"));
    QCOMPARE(everything(dir.path()), QStringList{name});
}

// Checks that a save is refused when either the folder or the day file itself is read-only, and
// that the refused saves change nothing.
void tst_robust_store::readOnlyFolderRefusesAnOrdinaryUser()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork() and an ordinary user to become");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("archive"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archive")));
    const QString day = archive + QLatin1Char('/') + dayFileName(1, today);
    const QString secret = archive + QLatin1Char('/') + dayFileName(2, today);
    writeBytes(day, "old\r\n");
    writeBytes(secret, "secret\r\n");
    // QTemporaryDir makes its folder for the owner alone. Without this the ordinary user could not
    // even reach the archive, and the refusals would prove nothing about the modes set below.
    QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    QVERIFY(chmod(QFile::encodeName(archive).constData(), 0555) == 0);
    // The file itself is open to all, so it is the folder's mode that must cause the refusal: a
    // save that wrote straight into the file would succeed and fail this test.
    QVERIFY(chmod(QFile::encodeName(day).constData(), 0666) == 0);
    QVERIFY(chmod(QFile::encodeName(secret).constData(), 0600) == 0);
    // A read-only day file in a folder anyone may write to.
    const QString open = dir.filePath(QStringLiteral("open"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("open")));
    const QString kept = open + QLatin1Char('/') + dayFileName(1, today);
    writeBytes(kept, "kept\r\n");
    QVERIFY(chmod(QFile::encodeName(open).constData(), 0777) == 0);
    QVERIFY(chmod(QFile::encodeName(kept).constData(), 0444) == 0);

    // A check that fails in the child cannot be reported by QVERIFY, since its record would die
    // with the process. Each check has its own return code instead, so the number in the failed
    // comparison below tells which one it was.
    const int outcome = asOrdinaryUser(archive, [&] {
        const SaveResult replaced = save(day, QStringLiteral("new"));
        if (replaced.ok || !saysWhy(replaced.failure))
            return 1;
        const SaveResult created = save(archive + QStringLiteral("/003. new"), QStringLiteral("x"));
        if (created.ok || !saysWhy(created.failure))
            return 2;
        const LoadResult unreadable = load(secret);
        if (unreadable.ok || !saysWhy(unreadable.failure))
            return 3;
        // Replacing a file by renaming another over it needs write permission on the folder alone,
        // which this folder grants. The refusal must therefore come from looking at the mode of
        // the file.
        const SaveResult readOnly = save(kept, QStringLiteral("new"));
        if (readOnly.ok || !saysWhy(readOnly.failure))
            return 5;
        // Listing needs to read the folder and not the files, so the unreadable day file still
        // counts.
        return listFiles(archive).names.size() == 2 ? 0 : 4;
    });
    if (outcome == rootKept)
        QSKIP("cannot give up root here");
    QCOMPARE(outcome, 0);
    QCOMPARE(readBytes(day), QByteArray("old\r\n"));
    QCOMPARE(everything(archive), (QStringList{dayFileName(1, today), dayFileName(2, today)}));
    QCOMPARE(readBytes(kept), QByteArray("kept\r\n"));
    QCOMPARE(everything(open), QStringList{dayFileName(1, today)});
#endif
}

// An archive that cannot be read must not pass for an empty one: with a count of 0, chooseTarget()
// would start again at number 1 although number 3 is there.
void tst_robust_store::unreadableArchiveIsAFailedListing()
{
#ifndef Q_OS_UNIX
    QSKIP("needs fork() and an ordinary user to become");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("archive"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archive")));
    writeBytes(archive + QLatin1Char('/') + dayFileName(3, today), "x\r\n");
    QVERIFY(chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    // Written to and entered, but not read: the names cannot be had.
    QVERIFY(chmod(QFile::encodeName(archive).constData(), 0300) == 0);

    const int outcome = asOrdinaryUser(archive, [&] {
        // Both functions have to report the system's own error, EACCES, and not just an
        // unsuccessful listing.
        for (const Listing &listing : {checkFolder(archive), listFiles(archive)}) {
            if (listing.ok || listing.failure.kind != Failure::SystemError
                || listing.failure.error != EACCES)
                return 1;
        }
        return 0;
    });
    if (outcome == rootKept)
        QSKIP("cannot give up root here");
    QCOMPARE(outcome, 0);
#endif
}

void tst_robust_store::linkedDayFileStaysALink()
{
#ifndef Q_OS_UNIX
    QSKIP("needs symbolic links");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("elsewhere")));
    const QString real = dir.filePath(QStringLiteral("elsewhere/note"));
    writeBytes(real, "old\r\n");
    const QString link = dir.filePath(QStringLiteral("note"));
    // The link is relative, so its target has to be worked out from the folder the link is in and
    // not from the working directory.
    QVERIFY(QFile::link(QStringLiteral("elsewhere/note"), link));

    QVERIFY(save(link, QStringLiteral("new")).ok);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(real), QByteArray("new\r\n"));
    QCOMPARE(everything(dir.path()), (QStringList{"elsewhere", "note"}));
    // A staging file could be left beside the target as well as beside the link, so both folders
    // are looked at.
    QCOMPARE(everything(dir.filePath(QStringLiteral("elsewhere"))), QStringList{"note"});
#endif
}

void tst_robust_store::hostileFileIsLeftOutAndNeverReadOrReplaced_data()
{
    QTest::addColumn<Hostile>("hostile");
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("refusal"); // Failure::Kind of reading and of adding to it
    QTest::newRow("a pipe") << Pipe << false << int(Failure::NotRegularFile);
    QTest::newRow("a link to a pipe") << LinkToPipe << false << int(Failure::NotRegularFile);
    QTest::newRow("a link to /dev/zero") << LinkToZero << false << int(Failure::NotRegularFile);
    QTest::newRow("a device node") << DeviceNode << false << int(Failure::NotRegularFile);
    QTest::newRow("a link to a device node")
        << LinkToDevice << false << int(Failure::NotRegularFile);
    QTest::newRow("a link to a folder") << LinkToFolder << false << int(Failure::NotRegularFile);
    // This one is a regular file, so it is listed, and its size alone is the reason for refusing
    // it.
    QTest::newRow("a sparse 30 GB file") << SparseHuge << true << int(Failure::TooLarge);
}

// Puts one hostile object at the day file's path and runs listing, loading, adding and saving on
// it. Success means refusals of the right kind, no hang, and the object still in place.
void tst_robust_store::hostileFileIsLeftOutAndNeverReadOrReplaced()
{
#ifndef Q_OS_UNIX
    QSKIP("needs pipes, device nodes and symbolic links");
#else
    QFETCH(Hostile, hostile);
    QFETCH(bool, listed);
    QFETCH(int, refusal);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString archive = dir.filePath(QStringLiteral("date/notes/archive"));
    QVERIFY(QDir().mkpath(archive));
    const QString name = dayFileName(1, today);
    const QString path = archive + QLatin1Char('/') + name;
    const QByteArray native = QFile::encodeName(path);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const QString node = dir.filePath(QStringLiteral("node"));
    switch (hostile) {
    // Opening a pipe for reading blocks until somebody opens it for writing, and nobody does here.
    // A load that simply opened the path would wait until the watchdog ends it.
    case Pipe:
        QCOMPARE(mkfifo(native.constData(), 0644), 0);
        break;
    case LinkToPipe:
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        QVERIFY(QFile::link(pipe, path));
        break;
    case LinkToZero:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case DeviceNode:
    case LinkToDevice: {
        // The null device's numbers, in a node of our own.
        const QByteArray at = hostile == DeviceNode ? native : QFile::encodeName(node);
        if (mknod(at.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("cannot make a device node here");
        if (hostile == LinkToDevice)
            QVERIFY(QFile::link(node, path));
        break;
    }
    case SparseHuge: {
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        // Extending by ftruncate() leaves a hole, so 30 GB (32212254720 bytes) take up next to no
        // space. The cast comes before the shift because the result does not fit in a 32-bit int.
        const bool sparse = ftruncate(fd, off_t(30) << 30) == 0;
        ::close(fd);
        if (!sparse)
            QSKIP("no room for a sparse 30 GB file here");
        break;
    }
    case LinkToFolder:
        QVERIFY(QFile::link(dir.path(), path));
        break;
    }
    const mode_t before = modeOf(path);
    // Started once the object is in place, so that it covers the store calls below.
    const Watchdog watchdog;

    QCOMPARE(listFiles(archive).names, listed ? QStringList{name} : QStringList());
    QCOMPARE(exists(path), listed);
    const LoadResult loaded = load(path);
    QVERIFY(!loaded.ok);
    QCOMPARE(int(loaded.failure.kind), refusal);
    // addEntry() puts the new entry in front of the old text, so it has to fail just as the load
    // did and must not write the entry alone.
    const SaveResult added
        = addEntry(archive, name, QStringLiteral("[12:30:00]"), QStringLiteral("новая"));
    QVERIFY(!added.ok);
    QCOMPARE(int(added.failure.kind), refusal);
    const SaveResult saved = save(path, QStringLiteral("новая"));
    // save() replaces the whole text without needing the old one, so its result for the huge
    // regular file is left open. The checks below still apply to that file.
    if (hostile != SparseHuge) {
        QVERIFY(!saved.ok);
        QCOMPARE(saved.failure.kind, Failure::NotRegularFile);
    }
    // Whatever stood there still stands, and nothing was made beside it.
    QCOMPARE(modeOf(path), before);
    QCOMPARE(everything(archive), QStringList{name});
    // The mode at the path is that of the link. The pipe or node it points to is checked
    // separately, in case the save followed the link and put a regular file there.
    if (hostile == LinkToPipe || hostile == LinkToDevice)
        QVERIFY(!S_ISREG(modeOf(hostile == LinkToPipe ? pipe : node)));
#endif
}

void tst_robust_store::newFilesAreTheOwnersAloneAndReplacedOnesKeepTheirs_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("a new file") << false << 0600 << false;
    QTest::newRow("a file readable by the group") << true << 0640 << false;
    QTest::newRow("a file readable by all") << true << 0644 << false;
    // An unusual mode, with others allowed and the group not, shows that the mode is carried over
    // exactly.
    QTest::newRow("a file of another owner and group") << true << 0604 << true;
}

void tst_robust_store::newFilesAreTheOwnersAloneAndReplacedOnesKeepTheirs()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows keeps its default access lists");
#else
    QFETCH(bool, replacing);
    QFETCH(int, mode);
    QFETCH(bool, otherOwner);
    if (otherOwner && getuid() != 0)
        QSKIP("only root can give a file to another owner");
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(dayFileName(1, today));
    const QByteArray native = QFile::encodeName(path);
    if (replacing) {
        writeBytes(path, "old\r\n");
        QCOMPARE(chmod(native.constData(), mode_t(mode)), 0);
        if (otherOwner)
            QCOMPARE(chown(native.constData(), 65534, 65534), 0);
    }
    // A staging file a killed save left, open to all: it lends the new file nothing.
    const QString stale = dir.filePath(QStringLiteral(".") + dayFileName(1, today) + ".a1B2c3");
    writeBytes(stale, "stale");
    QCOMPARE(chmod(QFile::encodeName(stale).constData(), 0666), 0);

    // However loose the user's umask.
    const mode_t mask = umask(0);
    // With the umask at 0 nothing is masked out, so a new file comes out as 0600 only if the save
    // asks for that. The umask belongs to the whole process, so it is put back before any check
    // can return early.
    const SaveResult saved = save(path, QStringLiteral("new"));
    umask(mask);
    QVERIFY(saved.ok);
    struct stat info;
    QCOMPARE(::stat(native.constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    QCOMPARE(int(info.st_mode & 07777), mode);
    QCOMPARE(info.st_uid, otherOwner ? uid_t(65534) : getuid());
    QCOMPARE(info.st_gid, otherOwner ? gid_t(65534) : getgid());
    QCOMPARE(readBytes(path), QByteArray("new\r\n"));
    // The leftover must be neither reused as the staging file nor written to.
    QCOMPARE(readBytes(stale), QByteArray("stale"));
#endif
}

// Plants links to a victim file at guessable staging names, then saves a day file and a note. A
// save that opened one of those names for writing would overwrite the victim through the link.
void tst_robust_store::linkPlantedAtAStagingNameIsNotFollowed()
{
#ifndef Q_OS_UNIX
    QSKIP("needs symbolic links");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString notes = dir.filePath(QStringLiteral("date/notes"));
    const QString archive = notes + QStringLiteral("/archive");
    QVERIFY(QDir().mkpath(archive));
    const QString name = dayFileName(1, today);
    const QString day = archive + QLatin1Char('/') + name;
    const QString note = notes + QStringLiteral("/note");
    writeBytes(day, "[10:00:00]\r\nold\r\n\r\n\r\n");
    writeBytes(note, "old note\r\n");
    const QString victim = dir.filePath(QStringLiteral("victim"));
    writeBytes(victim, "victim");
    // Every name a hidden staging file of either could be given without a random part.
    const QStringList planted = {archive + QStringLiteral("/.") + name,
                                 archive + QStringLiteral("/.") + name + QStringLiteral(".tmp"),
                                 archive + QLatin1Char('/') + name + QStringLiteral(".tmp"),
                                 notes + QStringLiteral("/.note"),
                                 notes + QStringLiteral("/.note.tmp"),
                                 notes + QStringLiteral("/note.tmp")};
    for (const QString &link : planted)
        QVERIFY(QFile::link(victim, link));

    QVERIFY(addEntry(archive, name, QStringLiteral("[12:30:00]"), QStringLiteral("new")).ok);
    // The text given here equals the stored note without its final line end.
    Shown shown{true, QStringLiteral("old note")};
    QVERIFY(saveNote(note, QStringLiteral("new note"), shown, nullptr).ok);

    QCOMPARE(readBytes(victim), QByteArray("victim"));
    // The links must also survive as they were, neither replaced nor removed.
    for (const QString &link : planted)
        QCOMPARE(QFileInfo(link).symLinkTarget(), victim);
    // Had a planted link been renamed into place, the day file or the note would now be a link
    // itself.
    QVERIFY(S_ISREG(modeOf(day)) && S_ISREG(modeOf(note)));
    // The new entry stands before the old one, and the old bytes follow unchanged.
    QCOMPARE(readBytes(day), QByteArray("[12:30:00]\r\nnew\r\n\r\n[10:00:00]\r\nold\r\n\r\n\r\n"));
    QCOMPARE(readBytes(note), QByteArray("new note\r\n"));
#endif
}

void tst_robust_store::linksAreListedByWhatTheyPointTo()
{
#ifndef Q_OS_UNIX
    QSKIP("needs symbolic links and pipes");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    writeBytes(dir.filePath(dayFileName(1, today)), "x\r\n");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(QFile::link(dayFileName(1, today), dir.filePath(QStringLiteral("to a file"))));
    QVERIFY(QFile::link(QStringLiteral("folder"), dir.filePath(QStringLiteral("to a folder"))));
    // A link to a name that does not exist, followed by one that points to itself: neither leads
    // to a file, so both must be left out without failing the listing.
    QVERIFY(QFile::link(QStringLiteral("gone"), dir.filePath(QStringLiteral("to nothing"))));
    QVERIFY(QFile::link(QStringLiteral("loop"), dir.filePath(QStringLiteral("loop"))));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);

    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, (QStringList{dayFileName(1, today), "to a file"}));
#endif
}

void tst_robust_store::oddFilesAreListedAndReadWithoutLoss_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    static const char nul[] = "[10:00:00]\r\n\xe4\xee\0\xef\xee\xf1\xeb\xe5\0\0\r\n\r\n";
    // The length is given because a plain C string would end at the first NUL. One is taken off
    // for the terminator the compiler adds.
    QTest::newRow("NUL bytes") << dayFileName(1, today) << QByteArray(nul, sizeof nul - 1);
    QByteArray binary(65536, Qt::Uninitialized);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator fixed(7);
    // The range is counted in 32-bit words: 65536 bytes are 16384 of them.
    fixed.fillRange(reinterpret_cast<quint32 *>(binary.data()), binary.size() / 4);
    QTest::newRow("arbitrary binary") << QStringLiteral("002. picture.jpg") << binary;
    QTest::newRow("name outside Windows-1251")
        << QStringLiteral("003. 😀 日記") << QByteArray("[10:00:00]\r\ntext\r\n\r\n\r\n");
}

void tst_robust_store::oddFilesAreListedAndReadWithoutLoss()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(name);
    writeBytes(path, bytes);

    QCOMPARE(listFiles(dir.path()).names, QStringList{name});
    const LoadResult loaded = load(path);
    QVERIFY(loaded.ok);
    // One character for every byte, NUL included: nothing is cut off or merged.
    const qsizetype tail = bytes.endsWith("\r\n") ? 2 : 0;
    QCOMPARE(loaded.text.size(), bytes.size() - tail);
    QVERIFY(save(path, loaded.text).ok);
    // save() puts one line end back, so a file that had none at its end grows by two bytes. The
    // rest matches only if each byte turns into a character that turns back into the same byte.
    QCOMPARE(readBytes(path), tail ? bytes : bytes + "\r\n");
}

void tst_robust_store::nameThatIsNoTextIsLeftAlone()
{
#ifndef Q_OS_UNIX
    QSKIP("file names here are always text");
#else
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    writeBytes(dir.filePath(dayFileName(1, today)), "x\r\n");
    // Windows-1251 bytes that are no UTF-8, as a file copied from an old disk may carry. Qt
    // cannot name such a file, so it leaves it out of a listing rather than offer what it could
    // not open.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/002. \xc4\xe5\xed\xfc";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "old\r\n", 5), ssize_t(5));
    ::close(fd);

    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, QStringList{dayFileName(1, today)});
    const Target target = chooseTarget(dir.path(), listing.names.size(), today);
    QVERIFY(save(dir.filePath(target.name), QStringLiteral("new")).ok);
    // The file is examined by its raw name; a size of 5 is that of the "old\r\n" written above.
    struct stat info;
    QCOMPARE(::stat(raw.constData(), &info), 0);
    QCOMPARE(info.st_size, off_t(5));
    ::unlink(raw.constData());
#endif
}

void tst_robust_store::fiftyMegabyteDayFileRoundTrips()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString path = dir.filePath(dayFileName(1, today));
    QByteArray alphabet(64, Qt::Uninitialized);
    std::iota(alphabet.begin(), alphabet.end(), char(0xc0)); // А to я
    // 52428800 / 64 = 819200 copies of the alphabet. The last two letters then make way for a line
    // end, so the size stays at exactly 50 MB.
    QByteArray bytes = alphabet.repeated((50 << 20) / 64);
    bytes.chop(2);
    bytes += "\r\n";
    writeBytes(path, bytes);

    const LoadResult loaded = load(path);
    QVERIFY(loaded.ok);
    QCOMPARE(loaded.text.size(), bytes.size() - 2);
    // The second byte is 0xc1, which is this letter in Windows-1251. Reading the file as Latin-1
    // would give the right length but another character.
    QCOMPARE(loaded.text.at(1), QChar(u'Б'));
    const SaveResult saved = save(path, QStringLiteral("[12:30:00]\r\nещё\r\n\r\n") + loaded.text);
    QVERIFY(saved.ok);
    const QByteArray after = readBytes(path);
    // The new entry is 19 bytes: 10 for the time, 3 for the word at one byte a letter, and 2 for
    // each of three line ends.
    QCOMPARE(after.size(), bytes.size() + 19);
    QVERIFY(after.endsWith(bytes));
}

void tst_robust_store::hundredThousandDayFilesAreCountedAndNumbered()
{
#ifdef Q_OS_WIN
    // Wine looks a new name up in the whole folder, case by case: the files alone take an hour.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine makes a hundred thousand files in quadratic time");
#endif
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // Made on a tmpfs where one can be had: a hundred thousand files are slow to make on disk.
    const SmallDisk disk(dir.path(), "64m");
    const int count = 100000;
    for (int n = 1; n <= count; ++n) {
#ifdef Q_OS_UNIX
        const QByteArray path = QFile::encodeName(dir.filePath(dayFileName(n, today)));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
#else
        QFile file(dir.filePath(dayFileName(n, today)));
        QVERIFY(file.open(QIODevice::WriteOnly));
#endif
    }
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names.size(), count);
    // The order must be by number. Sorted as text, "99999." would come last and "100000." near the
    // front. Numbers are padded to three digits and simply grow longer after that.
    QCOMPARE(listing.names.first(), QStringLiteral("001. 02.04.2012"));
    QCOMPARE(listing.names.last(), QStringLiteral("100000. 02.04.2012"));
    // The last file already bears today's date, so it is chosen again as an existing file instead
    // of number 100001.
    const Target target = chooseTarget(dir.path(), count, today);
    QCOMPARE(target.name, QStringLiteral("100000. 02.04.2012"));
    QVERIFY(target.exists);
}

void tst_robust_store::archiveFolderIsUsedAsSpelledOnDisk_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("as installed") << QStringLiteral("notes");
    QTest::newRow("Notes") << QStringLiteral("Notes");
    QTest::newRow("NOTES") << QStringLiteral("NOTES");
}

void tst_robust_store::archiveFolderIsUsedAsSpelledOnDisk()
{
    QFETCH(QString, spelling);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString folder = QStringLiteral("date/%1/archive").arg(spelling);
    QVERIFY(QDir(dir.path()).mkpath(folder));
    writeBytes(dir.filePath(folder + QLatin1Char('/') + dayFileName(1, today)), "old\r\n");

    // DiaryFolders is given the root alone, so it has to find out from the disk how the folder is
    // spelled. Where case matters, assuming "notes" would lead to a different folder.
    const QString archive = DiaryFolders(dir.path()).archive();
    QCOMPARE(archive, dir.filePath(folder));
    const Target target = chooseTarget(archive, listFiles(archive).names.size(), today);
    QVERIFY(target.exists);
    const QString path = archive + QLatin1Char('/') + target.name;
    // entryText() puts the new entry before the text loaded from the same file, and save()
    // restores the line end that load() took off.
    QVERIFY(
        save(path, entryText(QStringLiteral("[12:30:00]"), QStringLiteral("new"), load(path).text))
            .ok);
    QCOMPARE(readBytes(dir.filePath(folder + QLatin1Char('/') + target.name)),
             QByteArray("[12:30:00]\r\nnew\r\n\r\nold\r\n"));
    // No note exists here, yet its path must follow the same spelling as the archive's.
    QCOMPARE(DiaryFolders(dir.path()).note(),
             dir.filePath(QStringLiteral("date/%1/note").arg(spelling)));
    // A second folder made under another spelling would show up here.
    QCOMPARE(everything(dir.filePath(QStringLiteral("date"))), QStringList{spelling});
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// after it because a class with Q_OBJECT defined in a source file needs its generated code in the
// same unit.
QTEST_GUILESS_MAIN(tst_robust_store)
#include "tst_robust_store.moc"
