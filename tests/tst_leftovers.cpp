/*
 * Runs saves that are killed or stalled and checks what store::sweepLeftovers() then takes away
 * and what it leaves. On Linux a forked child calls store::writeFile() with one system call set to
 * kill or stop it, while the parent watches the same temporary folder, sweeps it and compares the
 * hidden entries before and after. The remaining tests plant entries by hand and sweep once or
 * twice. A sweep answers with store::Swept, where held means that another copy has the diary's
 * lock and removed counts what went. The system call is armed in the child after the fork, so the
 * parent's own calls run undisturbed, whereas the clock is moved in the parent and has to be put
 * back after each test.
 */
#include "FileBytes.h"
#include "OtherCopy.h"
#include "store/DiaryLock.h"
#include "store/Leftovers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "SystemCalls.h"
#endif

namespace {

// Both paths are relative to the program folder, whose place a temporary directory takes in each
// test.
const QString dayFile = QStringLiteral("date/notes/archive/001. 24.12.2026");
const QString note = QStringLiteral("date/notes/note");

#ifdef Q_OS_LINUX
// Everything hidden below the program folder that the install did not put there.
QStringList hiddenEntries(const QString &appPath)
{
    // Looks into four folders and goes no deeper. Entries come back relative to appPath, with the
    // folder in front: one in the program folder itself reads "/.x", one beside the note
    // "date/notes/.x". A folder that does not exist adds nothing.
    QStringList found;
    for (const char *folder : {"", "date", "date/notes", "date/notes/archive"}) {
        const QString path = QDir(appPath).filePath(QString::fromLatin1(folder));
        // Names that begin with a full stop are listed on Unix only with QDir::Hidden, and pipes
        // or dangling links only with QDir::System. The listing is sorted by name, so two calls on
        // an unchanged tree give equal lists and can be compared directly.
        for (const QString &name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot)) {
            // The lock of a copy running now is no leftover.
            if (name.startsWith(u'.') && name != QLatin1String(".lock"))
                found.append(QString::fromLatin1(folder) + u'/' + name);
        }
    }
    return found;
}
#endif

} // namespace

// Each data row builds its own temporary program folder, so no row sees another's files. What rows
// could pass on to each other is the moved clock, which cleanup() resets.
class tst_leftovers : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void killedSaveLeavesNothingOnceTheLockIsFree_data();
    void killedSaveLeavesNothingOnceTheLockIsFree();
    void saveInProgressKeepsItsStagingFile_data();
    void saveInProgressKeepsItsStagingFile();
    void onlyTheProgramsOwnLeftoversGo_data();
    void onlyTheProgramsOwnLeftoversGo();
    void nothingIsSweptWhileAnotherCopyHoldsTheLock();
    void missingFoldersSweepNothing();
};

void tst_leftovers::cleanup()
{
#ifdef Q_OS_LINUX
    // A failed QCOMPARE or QVERIFY returns from the test at once, so a reset at the end of a test
    // could be skipped and the next row would run two minutes ahead. cleanup() runs after every
    // row, failed or not, and onlyTheProgramsOwnLeftoversGo() relies on it entirely.
    syscalls::clockJump = 0;
#endif
}

void tst_leftovers::killedSaveLeavesNothingOnceTheLockIsFree_data()
{
    // The column existed says whether an older file stands at the path before the save, which
    // decides what may be found there afterwards.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QByteArray>("killAt");
    // Each call of a save, in its order; the last two come after the old file was swapped out.
    for (const char *call :
         {"write", "fdatasync", "close", "renameat2", "rename", "fsync", "unlink"}) {
        // Seven calls with three starting states make 21 rows. A save need not reach the call its
        // row names, since the test also accepts a child that finished normally.
        QTest::addRow("note, %s", call) << note << true << QByteArray(call);
        QTest::addRow("day file, %s", call) << dayFile << true << QByteArray(call);
        QTest::addRow("new day file, %s", call) << dayFile << false << QByteArray(call);
    }
}

// A save killed at any step leaves at most its staging file, which the next sweep takes at once,
// unless another copy holds the lock, and never the file itself.
void tst_leftovers::killedSaveLeavesNothingOnceTheLockIsFree()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the stand-ins for the system calls");
#else
    QFETCH(QString, file);
    QFETCH(bool, existed);
    QFETCH(QByteArray, killAt);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("date/notes/archive"))));
    const QString path = dir.filePath(file);
    const QByteArray old = "[10:00:00]\r\nold\r\n\r\n\r\n";
    // 1 << 20 is 1048576 bytes, all alike and far longer than the old text, so a file written in
    // part matches neither the old content nor the new.
    const QByteArray saved = QByteArray(1 << 20, 'n');
    if (existed)
        writeBytes(path, old);

    // The child works in the parent's temporary folder. It leaves through _exit(), because an
    // ordinary return would run the destructor of QTemporaryDir in the child and delete the folder
    // the parent is about to examine.
    const pid_t pid = fork();
    if (pid == 0) {
        syscalls::killAt(killAt.constData());
        _exit(store::writeFile(path, saved).ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // Either the signal struck, or the save ran to its end and reported success. Exit code 1, a
    // save that noticed a failure, is not accepted.
    QVERIFY(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    // Taken before any sweep, as the measure for both that follow: the first must leave this list
    // unchanged, the second must remove as many entries as it holds.
    const QStringList left = hiddenEntries(dir.path());
    // Killed before its file took the name, a save always leaves its staging file.
    const bool staged = killAt == "write" || killAt == "fdatasync" || killAt == "close";
    // For the four other calls one entry or none is right, because the file may already have taken
    // its name.
    QVERIFY2(staged ? left.size() == 1 : left.size() <= 1, qUtf8Printable(left.join(u' ')));

    {
        // The inner block bounds the life of the other copy. While it lives the sweep must report
        // held and touch nothing; once the block has ended, the same sweep must get the lock.
        OtherCopy other(dir.filePath(QStringLiteral("date/notes")));
        QVERIFY(other.isHeld());
        const store::Swept held = store::sweepLeftovers(dir.path());
        QVERIFY(held.held);
        QCOMPARE(held.removed, 0);
        QCOMPARE(hiddenEntries(dir.path()), left);
    }

    const store::Swept swept = store::sweepLeftovers(dir.path());
    QVERIFY(!swept.held);
    QCOMPARE(swept.removed, int(left.size()));
    QCOMPARE(hiddenEntries(dir.path()), QStringList());
    const QByteArray now = readBytes(path);
    // The file holds the whole new text or is as it was before the save. For a new day file that
    // means absent, which readBytes() is expected to report as "<missing>". The failure message is
    // cut to 40 bytes, as the content can be a megabyte long.
    QVERIFY2(now == saved || now == (existed ? old : QByteArray("<missing>")), now.left(40));
#endif
}

void tst_leftovers::saveInProgressKeepsItsStagingFile_data()
{
    // The test insists that the child really stops, so each row must name a call its save makes.
    // That is why the rows for an existing file use renameat2 and those for a new file use rename,
    // while the rows of the killed saves can try both on either.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QByteArray>("stallAt");
    // A sync that takes minutes, as on a dying stick, and the steps after it.
    for (const char *call : {"fdatasync", "renameat2", "fsync"})
        QTest::addRow("note, %s", call) << note << true << QByteArray(call);
    for (const char *call : {"fdatasync", "rename", "fsync"})
        QTest::addRow("new day file, %s", call) << dayFile << false << QByteArray(call);
}

// Another copy starting while a save stalls, with the clock put two minutes on meanwhile (the
// stall's length, or a clock that jumped): the sweep must leave the save's files be, and the save
// then goes through.
void tst_leftovers::saveInProgressKeepsItsStagingFile()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the stand-ins for the system calls");
#else
    QFETCH(QString, file);
    QFETCH(bool, existed);
    QFETCH(QByteArray, stallAt);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("date/notes/archive"))));
    const QString path = dir.filePath(file);
    const QByteArray saved = "[12:00:00]\r\nnew\r\n\r\n";
    if (existed)
        writeBytes(path, "old\r\n");

    const pid_t pid = fork();
    if (pid == 0) {
        // The child takes the diary's lock before it saves, so the parent's sweep meets a lock in
        // use. Exit code 2 sets a lock that could not be had apart from a save that failed, which
        // gives 1.
        store::DiaryLock lock(dir.filePath(QStringLiteral("date/notes")));
        if (!lock.take(path).isEmpty())
            _exit(2);
        // Armed after the lock is taken, so that no call made in taking it can stop the child too
        // early.
        syscalls::stopAt(stallAt.constData());
        _exit(store::writeFile(path, saved).ok ? 0 : 1);
    }
    // A check that fails leaves no stopped process behind.
    pid_t running = pid;
    // The guard reads running by reference when the test leaves, by whatever way. SIGKILL ends a
    // stopped process as well, and the waitpid() after it keeps the dead child from staying behind
    // as a zombie.
    const auto end = qScopeGuard([&] {
        if (running > 0 && ::kill(running, SIGKILL) == 0)
            ::waitpid(running, nullptr, 0);
    });
    int status = 0;
    // WUNTRACED makes waitpid() return when the child stops. Without it the parent would wait for
    // an end that cannot come before SIGCONT is sent.
    QCOMPARE(waitpid(pid, &status, WUNTRACED), pid);
    QVERIFY(WIFSTOPPED(status));
    // Compared later as it stands and not with a fixed count, since the row decides how far the
    // save had got and so what lies there.
    const QStringList staging = hiddenEntries(dir.path());

    // Set in the parent after the fork, so the stopped child keeps its own clock. It goes back to
    // 0 right after the sweep, before any check can leave the test.
    syscalls::clockJump = 120;
    const store::Swept swept = store::sweepLeftovers(dir.path());
    syscalls::clockJump = 0;
    QCOMPARE(hiddenEntries(dir.path()), staging);
    QCOMPARE(swept.removed, 0);

    ::kill(pid, SIGCONT);
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // The child has been waited for, so its number may go to another process. With -1 the guard
    // sends no signal to whoever has it next.
    running = -1;
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readBytes(path), saved);
    // The one sweep in this test removed nothing, so it is the resumed save itself that cleared
    // its staging file.
    QCOMPARE(hiddenEntries(dir.path()), QStringList());
#endif
}

void tst_leftovers::onlyTheProgramsOwnLeftoversGo_data()
{
    // In the rows, removed is the verdict expected of the sweep. The file named by beside is made
    // after the entry itself, so it can also lie inside a planted folder.
    QTest::addColumn<QString>("name");   // below the program folder
    QTest::addColumn<QString>("kind");   // file, link, folder, pipe
    QTest::addColumn<QString>("beside"); // a file made first, empty for none
    QTest::addColumn<bool>("removed");
#ifdef Q_OS_WIN
    // Here the staging entry is a folder, and the file inside it bears the name of the file being
    // saved. Its ending is of small letters and digits, and a single one will do, as the row
    // ending in "k" shows. A capital in the ending, a folder within, or a place directly in the
    // program folder keeps the entry from being swept.
    const QString staging = QStringLiteral("date/notes/archive/.lumidary-saving.2k9xq7");
    QTest::newRow("a staging folder with its file")
        << staging << "folder" << staging + "/001. 24.12.2026" << true;
    QTest::newRow("an empty staging folder") << staging << "folder"
                                             << "" << true;
    QTest::newRow("the note's staging folder") << "date/notes/.lumidary-saving.k"
                                               << "folder"
                                               << "date/notes/.lumidary-saving.k/note" << true;
    QTest::newRow("a staging folder holding a folder")
        << staging << "folder" << staging + "/inner/x" << false;
    QTest::newRow("a file of that name") << staging << "file"
                                         << "" << false;
    QTest::newRow("another name") << "date/notes/archive/.lumidary-saving.2K9XQ7"
                                  << "folder"
                                  << "" << false;
    QTest::newRow("beside the program") << ".lumidary-saving.2k9xq7"
                                        << "folder"
                                        << "" << false;
    QTest::newRow("the user's backup of the note") << "date/notes/.note.backup"
                                                   << "file"
                                                   << "" << false;
#else
    // Here the staging entry is a regular file: the prefix, the name of the file being saved, a
    // full stop and six letters or digits. The constant already ends in that full stop, so day +
    // "x7Yz0Q" gives ".lumidary-saving.001. 24.12.2026.x7Yz0Q".
    const QString day = QStringLiteral("date/notes/archive/.lumidary-saving.001. 24.12.2026.");
    QTest::newRow("the note's") << "date/notes/.lumidary-saving.note.Ab3dE9"
                                << "file"
                                << "" << true;
    QTest::newRow("a new day file's") << day + "x7Yz0Q"
                                      << "file"
                                      << "" << true;
    // This row and the next plant the same staging name. For a file that is neither the note nor a
    // day file, the name counts as the program's when that file stands beside it, so here it goes
    // and in the next row it stays.
    QTest::newRow("a file's that is there") << "date/notes/archive/.lumidary-saving.readme.Ab3dE9"
                                            << "file"
                                            << "date/notes/archive/readme" << true;
    QTest::newRow("a file's that is not there")
        << "date/notes/archive/.lumidary-saving.readme.Ab3dE9"
        << "file"
        << "" << false;
    QTest::newRow("five letters") << day + "x7Yz0"
                                  << "file"
                                  << "" << false;
    QTest::newRow("not a letter") << day + "x7Yz0-"
                                  << "file"
                                  << "" << false;
    QTest::newRow("not the note") << "date/notes/.lumidary-saving.notes.Ab3dE9"
                                  << "file"
                                  << "" << false;
    // Hidden files of the user's that end in a full stop and six letters are not the program's.
    QTest::newRow("the user's backup of the note") << "date/notes/.note.backup"
                                                   << "file"
                                                   << "" << false;
    QTest::newRow("the user's backup of a list") << "date/notes/archive/.todo.txt.backup"
                                                 << "file"
                                                 << "date/notes/archive/todo.txt" << false;
    QTest::newRow("the user's backup of a day") << "date/notes/archive/.001. 02.04.2012.backup"
                                                << "file"
                                                << "date/notes/archive/001. 02.04.2012" << false;
    QTest::newRow("a name that no longer is the program's") << "date/notes/.note.Ab3dE9"
                                                            << "file"
                                                            << "" << false;
    // In this row and the two after it the name is right and the kind is wrong. A sweep that went
    // by the name alone would take all three.
    QTest::newRow("a link") << day + "x7Yz0Q"
                            << "link"
                            << "" << false;
    QTest::newRow("a folder") << day + "x7Yz0Q"
                              << "folder"
                              << "" << false;
    QTest::newRow("a pipe") << day + "x7Yz0Q"
                            << "pipe"
                            << "" << false;
    // The last two rows have names of the right shape in the program folder and in date, from
    // which the sweep takes nothing.
    QTest::newRow("the settings'") << ".lumidary-saving.lumidary.ini.Ab3dE9"
                                   << "file"
                                   << "" << false;
    QTest::newRow("in date") << "date/.lumidary-saving.note.Ab3dE9"
                             << "file"
                             << "" << false;
#endif
}

// With the clock two minutes on, so that the age of a file could not keep it.
void tst_leftovers::onlyTheProgramsOwnLeftoversGo()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, beside);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("date/notes/archive"))));
    const QString path = dir.filePath(name);
    // Written in every row and used as the target of the link row. Its content is checked at the
    // end, which would show a sweep that reached through the link.
    const QString outside = dir.filePath(QStringLiteral("outside"));
    writeBytes(outside, "not the program's");
    if (kind == QLatin1String("file")) {
        writeBytes(path, "staged");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, path));
    } else {
#ifdef Q_OS_UNIX
        // A pipe opened for reading blocks until a writer comes, so a sweep that opened what it
        // finds would hang on this row.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    if (!beside.isEmpty()) {
        // Needed for the row whose file lies in "inner": creating the parent path is what puts a
        // folder inside the staging folder.
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(beside)).path()));
        writeBytes(dir.filePath(beside), "staged");
    }

#ifdef Q_OS_LINUX
    syscalls::clockJump = 120;
#endif
    const store::Swept swept = store::sweepLeftovers(dir.path());
    // QFileInfo::exists() follows a link and says no when its target is gone. Asking isSymLink()
    // as well finds the link itself either way.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    // Compares whether anything went, not how much, so the test does not fix how a staging folder
    // with a file in it is counted.
    QCOMPARE(swept.removed > 0, removed);
    QCOMPARE(readBytes(outside), QByteArray("not the program's"));
    if (!removed && !beside.isEmpty())
        QCOMPARE(readBytes(dir.filePath(beside)), QByteArray("staged"));
}

// As another copy saving holds it: the lock is tried once, and the sweep waits for the next start.
void tst_leftovers::nothingIsSweptWhileAnotherCopyHoldsTheLock()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString notes = dir.filePath(QStringLiteral("date/notes"));
    QVERIFY(QDir().mkpath(notes + QStringLiteral("/archive")));
#ifdef Q_OS_WIN
    const QString staging = notes + QStringLiteral("/archive/.lumidary-saving.2k9xq7");
    QVERIFY(QDir().mkpath(staging));
    writeBytes(staging + QStringLiteral("/001. 24.12.2026"), "staged");
#else
    const QString staging
        = notes + QStringLiteral("/archive/.lumidary-saving.001. 24.12.2026.x7Yz0Q");
    writeBytes(staging, "staged");
#endif
    // The lock is held by a second DiaryLock in this same process, so the sweep has to be refused
    // even without another process.
    store::DiaryLock other(notes);
    QVERIFY(other.takeIfFree());
    QElapsedTimer clock;
    clock.start();
    const store::Swept held = store::sweepLeftovers(dir.path());
    QVERIFY2(clock.elapsed() < 1000, "the sweep waited for the lock");
    QVERIFY(held.held);
    QCOMPARE(held.removed, 0);
    QVERIFY(QFileInfo::exists(staging));

    other.release();
    const store::Swept swept = store::sweepLeftovers(dir.path());
    QVERIFY(!swept.held);
    // The same entry goes as soon as the lock is free, which proves that the lock alone kept it
    // before and not its name.
    QVERIFY(swept.removed > 0);
    QVERIFY(!QFileInfo::exists(staging));
}

void tst_leftovers::missingFoldersSweepNothing()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    // Two cases: a program folder without date in it, and a program folder that does not exist.
    // Neither is an error to the sweep, and the second must not be created in passing, for
    // instance by making a lock in it.
    QCOMPARE(store::sweepLeftovers(dir.path()).removed, 0);
    QCOMPARE(store::sweepLeftovers(dir.filePath(QStringLiteral("gone"))).removed, 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

QTEST_GUILESS_MAIN(tst_leftovers)
#include "tst_leftovers.moc"
