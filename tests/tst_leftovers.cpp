/*
 * Runs a save in a forked child that is killed at a chosen system call, then checks that the file
 * is whole and that store::sweepLeftovers clears what the save left. A second table plants entries
 * of several names and kinds by hand and states for each whether the sweep may take it. The tests
 * hand the sweep a later time as the present, so age is tested without waiting. Each case works in
 * a temporary folder of its own, so nothing passes from row to row. The killed saves run on Linux
 * alone, and the planted names differ between Windows and other systems.
 */
#include "FileBytes.h"
#include "store/Leftovers.h"

#include <QDir>
#include <QFile>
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

const QString dayFile = QStringLiteral("date/notes/archive/001. 24.12.2026");
const QString note = QStringLiteral("date/notes/note");

#ifdef Q_OS_LINUX
// Everything hidden below the program folder that the install did not put there.
QStringList hiddenEntries(const QString &appPath)
{
    QStringList found;
    // entryList does not descend, so each level is named here. The empty name stands for the
    // program folder itself, whose entries come out as "/.name".
    for (const char *folder : {"", "date", "date/notes", "date/notes/archive"}) {
        const QString path = QDir(appPath).filePath(QString::fromLatin1(folder));
        // Names with a leading dot count as hidden on Unix and are listed only with Hidden; System
        // adds pipes and broken links. Without NoDotAndDotDot, "." and ".." would pass the dot
        // test below and be counted as leftovers.
        for (const QString &name : QDir(path).entryList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot)) {
            if (name.startsWith(u'.'))
                found.append(QString::fromLatin1(folder) + u'/' + name);
        }
    }
    return found;
}
#endif

// One second over the minute, so an entry made just before this call is already old enough when
// the sweep takes this as the present.
QDateTime aMinuteOn()
{
    return QDateTime::currentDateTimeUtc().addSecs(61);
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table
// first, and its namesake then runs once for each row.
class tst_leftovers : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesNothingOnceAMinutePassed_data();
    void killedSaveLeavesNothingOnceAMinutePassed();
    void onlyTheProgramsOwnLeftoversGo_data();
    void onlyTheProgramsOwnLeftoversGo();
    void missingFoldersSweepNothing();
};

// Seven calls with three rows each make 21 cases: a note that exists, a day file that exists and a
// day file saved for the first time.
void tst_leftovers::killedSaveLeavesNothingOnceAMinutePassed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("existed");
    QTest::addColumn<QByteArray>("killAt");
    // Each call of a save, in its order; the last two come after the old file was swapped out.
    for (const char *call :
         {"write", "fdatasync", "close", "renameat2", "rename", "fsync", "unlink"}) {
        QTest::addRow("note, %s", call) << note << true << QByteArray(call);
        QTest::addRow("day file, %s", call) << dayFile << true << QByteArray(call);
        QTest::addRow("new day file, %s", call) << dayFile << false << QByteArray(call);
    }
}

// A save killed at any step leaves at most its staging file, which the sweep takes once it has
// lain a minute, and never the file itself.
void tst_leftovers::killedSaveLeavesNothingOnceAMinutePassed()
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
    // Old and new text differ in both length and content, so a half-written megabyte matches
    // neither of them in the last check.
    const QByteArray old = "[10:00:00]\r\nold\r\n\r\n\r\n";
    const QByteArray saved = QByteArray(1 << 20, 'n');
    if (existed)
        writeBytes(path, old);

    // The kill is armed after the fork, in the child alone, so the parent's own reads and sweeps
    // run undisturbed.
    const pid_t pid = fork();
    if (pid == 0) {
        syscalls::killAt(killAt.constData());
        // _exit ends the child at once, without exit handlers or a flush of buffers copied from
        // the parent. Returning instead would run the rest of the test a second time and delete
        // the folder the parent still has to inspect.
        _exit(store::writeFile(path, saved).ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    // A save need not reach every call in the table, for instance when it uses one way of renaming
    // and not the other. The child then finishes and must report success with 0; an exit with 1
    // fails the row.
    QVERIFY(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    const QStringList left = hiddenEntries(dir.path());
    // Killed before its file took the name, a save always leaves its staging file.
    const bool staged = killAt == "write" || killAt == "fdatasync" || killAt == "close";
    // From the renames on, the staging file may be gone already or still be there, so none or one
    // is accepted. Two would mean a save leaves more than the sweep expects.
    QVERIFY2(staged ? left.size() == 1 : left.size() <= 1, qUtf8Printable(left.join(u' ')));

    // A staging file as young as this may be a save another copy is making.
    QCOMPARE(store::sweepLeftovers(dir.path()).removed, 0);
    QCOMPARE(hiddenEntries(dir.path()), left);

    // The same entries, now seen from 61 seconds later, must all go, and the count has to match
    // what was listed before.
    const store::Swept swept = store::sweepLeftovers(dir.path(), aMinuteOn());
    QCOMPARE(swept.removed, int(left.size()));
    QCOMPARE(hiddenEntries(dir.path()), QStringList());
    const QByteArray now = readBytes(path);
    // Either the whole new text or the state before the save is right. For a new day file that
    // earlier state is no file, which is compared as "<missing>".
    QVERIFY2(now == saved || now == (existed ? old : QByteArray("<missing>")), now.left(40));
#endif
}

void tst_leftovers::onlyTheProgramsOwnLeftoversGo_data()
{
    QTest::addColumn<QString>("name");   // below the program folder
    QTest::addColumn<QString>("kind");   // file, link, folder, pipe
    QTest::addColumn<QString>("beside"); // a file made first, empty for none
    QTest::addColumn<bool>("young");
    QTest::addColumn<bool>("removed");
#ifdef Q_OS_WIN
    // On Windows the table expects staging to be a folder with a fixed prefix and a suffix in
    // small letters and digits; the same suffix in capitals is refused.
    const QString staging = QStringLiteral("date/notes/archive/.lumidary-saving.2k9xq7");
    QTest::newRow("a staging folder with its file")
        << staging << "folder" << staging + "/001. 24.12.2026" << false << true;
    QTest::newRow("an empty staging folder") << staging << "folder"
                                             << "" << false << true;
    QTest::newRow("the note's staging folder")
        << "date/notes/.lumidary-saving.k"
        << "folder"
        << "date/notes/.lumidary-saving.k/note" << false << true;
    QTest::newRow("a young staging folder")
        << staging << "folder" << staging + "/001. 24.12.2026" << true << false;
    QTest::newRow("a staging folder holding a folder")
        << staging << "folder" << staging + "/inner/x" << false << false;
    QTest::newRow("a file of that name") << staging << "file"
                                         << "" << false << false;
    QTest::newRow("another name") << "date/notes/archive/.lumidary-saving.2K9XQ7"
                                  << "folder"
                                  << "" << false << false;
    QTest::newRow("beside the program") << ".lumidary-saving.2k9xq7"
                                        << "folder"
                                        << "" << false << false;
#else
    // Elsewhere the staging name is a dot, the target's name, a dot and six letters or digits. The
    // rows below change one part at a time.
    const QString day = QStringLiteral("date/notes/archive/.001. 24.12.2026.");
    QTest::newRow("the note's") << "date/notes/.note.Ab3dE9"
                                << "file"
                                << "" << false << true;
    QTest::newRow("a new day file's") << day + "x7Yz0Q"
                                      << "file"
                                      << "" << false << true;
    // The note and day files are taken without their target present, but another name needs its
    // file beside it. That is what separates this row from ".readme.backup", whose ending also has
    // six letters.
    QTest::newRow("a file's that is there") << "date/notes/archive/.readme.Ab3dE9"
                                            << "file"
                                            << "date/notes/archive/readme" << false << true;
    QTest::newRow("young") << day + "x7Yz0Q"
                           << "file"
                           << "" << true << false;
    QTest::newRow("a file's that is not there") << "date/notes/archive/.readme.backup"
                                                << "file"
                                                << "" << false << false;
    QTest::newRow("five letters") << day + "x7Yz0"
                                  << "file"
                                  << "" << false << false;
    QTest::newRow("not a letter") << day + "x7Yz0-"
                                  << "file"
                                  << "" << false << false;
    QTest::newRow("not the note") << "date/notes/.notes.Ab3dE9"
                                  << "file"
                                  << "" << false << false;
    QTest::newRow("the lock") << "date/notes/.lock"
                              << "file"
                              << "" << false << false;
    // Links, folders and pipes under a fully matching name must stay, so the name alone is not
    // enough.
    QTest::newRow("a link") << day + "x7Yz0Q"
                            << "link"
                            << "" << false << false;
    QTest::newRow("a folder") << day + "x7Yz0Q"
                              << "folder"
                              << "" << false << false;
    QTest::newRow("a pipe") << day + "x7Yz0Q"
                            << "pipe"
                            << "" << false << false;
    QTest::newRow("the settings'") << ".lumidary.ini.Ab3dE9"
                                   << "file"
                                   << "" << false << false;
    QTest::newRow("in date") << "date/.note.Ab3dE9"
                             << "file"
                             << "" << false << false;
#endif
}

void tst_leftovers::onlyTheProgramsOwnLeftoversGo()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, beside);
    QFETCH(bool, young);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("date/notes/archive"))));
    const QString path = dir.filePath(name);
    const QString outside = dir.filePath(QStringLiteral("outside"));
    // Target of the link row. Its text is compared after the sweep to show that nothing was
    // followed out of the archive.
    writeBytes(outside, "not the program's");
    if (kind == QLatin1String("file")) {
        writeBytes(path, "staged");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(outside, path));
    } else {
#ifdef Q_OS_UNIX
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
    }
    if (!beside.isEmpty()) {
        // The parent folders are made first, since "inner/x" needs a folder inside the staging
        // folder.
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(beside)).path()));
        writeBytes(dir.filePath(beside), "staged");
    }

    const store::Swept swept
        = store::sweepLeftovers(dir.path(), young ? QDateTime::currentDateTimeUtc() : aMinuteOn());
    // exists() follows a link and is false once the target is gone, so isSymLink() is asked too; a
    // dangling link still counts as present.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), !removed);
    QCOMPARE(swept.removed > 0, removed);
    QCOMPARE(readBytes(outside), QByteArray("not the program's"));
    // A refused folder must keep its contents as well: with "inner/x" inside, the sweep may not
    // empty it halfway.
    if (!removed && !beside.isEmpty())
        QCOMPARE(readBytes(dir.filePath(beside)), QByteArray("staged"));
}

// A new temporary folder has no date folder, and "gone" has no program folder either. Both sweeps
// must return with a count of 0.
void tst_leftovers::missingFoldersSweepNothing()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    QCOMPARE(store::sweepLeftovers(dir.path(), aMinuteOn()).removed, 0);
    QCOMPARE(store::sweepLeftovers(dir.filePath(QStringLiteral("gone")), aMinuteOn()).removed, 0);
}

QTEST_GUILESS_MAIN(tst_leftovers)
#include "tst_leftovers.moc"
