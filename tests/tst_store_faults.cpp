/*
 * Makes chosen C library calls fail while the store saves, lists or looks at files, and checks
 * that the file ends up either as it was or wholly new, and that the report agrees with it. A dry
 * run records the calls a save makes, each recorded call becomes a table row with an error, and
 * the row's test replays the save with that fault armed. The result is compared with the same save
 * done without faults in a second temporary folder. Other tests drive the program's screens under
 * a fault, or cover size limits, long names and a byte order mark. The armed faults are shared by
 * the whole process, so each test disarms them before its checks, because a failed check returns
 * from the test at once.
 */
#include "FileBytes.h"
#include "ProgramFixture.h"
#include "shell/Controls.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Listing.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "wording/Messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#ifdef Q_OS_LINUX
#include "SystemCalls.h"

#include <sys/stat.h>
#endif

using namespace store;

namespace {

// The date in the name decides which file counts as today's, the number in front gives the order.
// Sorted by name, otherDay comes before day, and the expected folder listings further down rely on
// that order. No Diary creates newDay: it is the file that AddNewDay has to make.
const QString day = QStringLiteral("001. 02.04.2012");
const QString otherDay = QStringLiteral("001. 01.04.2012");
const QString newDay = QStringLiteral("002. 02.04.2012");
// Kept as raw bytes with their CRLF breaks, because the tests compare files byte for byte; text
// shown on a screen is derived from them with fileText and crLfBreaks.
const QByteArray oldDay = "[10:00:00]\r\n\xd3\xf2\xf0\xee\r\n\r\n\r\n";
const QByteArray oldNote = "\xe7\xe0\xec\xe5\xf2\xea\xe0\r\n";
const QByteArray oldSettings
    = "; the installation's settings\n[web]\nurl=\"https://example.org/\"\n"
      "\n[password]\nhash=\"old\"\n";

// Every save path of the store, each over a diary that already holds a day, a note and settings,
// or lacks the note or the settings that the save is to make.
enum SavePath {
    AddToDay,
    AddNewDay,
    RewriteDay,
    SaveNote,
    SaveNewNote,
    RewritePassword,
    NewPassword
};

// A temporary folder laid out like an installation, in the state the given save path starts from.
// The folder is removed with the object, so a test has to keep its Diary alive for as long as it
// reads the files. Creating the folder can fail, which is why the tests check dir.isValid() before
// relying on it.
struct Diary
{
    QTemporaryDir dir;
    QString archive() const { return dir.filePath(QStringLiteral("date/notes/archive")); }
    QString note() const { return dir.filePath(QStringLiteral("date/notes/note")); }
    QString settings() const { return settingsFile(dir.path()); }

    explicit Diary(SavePath path = AddToDay)
    {
        QDir().mkpath(archive());
        writeBytes(archive() + u'/' + otherDay, "[09:00:00]\r\n\xe2\xf7\xe5\xf0\xe0\r\n\r\n\r\n");
        writeBytes(archive() + u'/' + day, oldDay);
        // The two paths that create a file start without it. All others, the default included,
        // find the note and the settings in place.
        if (path != SaveNewNote)
            writeBytes(note(), oldNote);
        if (path != NewPassword)
            writeBytes(settings(), oldSettings);
    }

    // The one file that the save path may change; every other file has to come out of the save as
    // it was.
    QString target(SavePath path) const
    {
        // Without a default label the compiler can warn when a new SavePath is not handled. The
        // password paths break out to the return below, which also gives the function a value at
        // its end.
        switch (path) {
        case AddToDay:
        case RewriteDay:
            return archive() + u'/' + day;
        case AddNewDay:
            return archive() + u'/' + newDay;
        case SaveNote:
        case SaveNewNote:
            return note();
        case RewritePassword:
        case NewPassword:
            break;
        }
        return settings();
    }

    // Names and bytes of every file below the folder that is not hidden.
    QMap<QString, QByteArray> files() const
    {
        // The keys are full paths, so maps from two Diary objects never match as a whole; compare
        // a folder with its own earlier state, or look up single files by each one's own target().
        // Hidden files are left out since QDir::Hidden is not asked for.
        QMap<QString, QByteArray> all;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            all.insert(file, readBytes(file));
        }
        return all;
    }
};

// One hash for the whole run, filled by initTestCase before the first table is built. The save
// with faults and the save without them must write the same hash, or their settings files could
// not be compared. The reference is returned so that initTestCase can assign to it.
QByteArray &passwordHash()
{
    static QByteArray hash;
    return hash;
}

#ifdef Q_OS_LINUX
// Indexed by SavePath, so the order has to follow the enum: a path added in the middle there needs
// its name at the same place here.
const char *const pathNames[] = {"addEntry",
                                 "addEntry to a new day",
                                 "rewriteDayFile",
                                 "saveNote",
                                 "saveNote to a new note",
                                 "writePasswordHash",
                                 "writePasswordHash to new settings"};

// The different result types of the store's saves brought to one form, so that a test can judge
// them all alike.
struct Outcome
{
    bool ok = false;
    Failure failure;
    bool asked = false; // a question was put, as if the file had changed
};

// Performs one save of the given kind with fixed texts, so that two runs over equal diaries give
// equal files. It checks nothing itself and can therefore run with or without faults armed.
Outcome runSave(SavePath path, const Diary &diary)
{
    Outcome outcome;
    // Answers no to every question and remembers that it was put. Nobody else touches the file
    // here, so a question would mean that a failed call was taken for a foreign change.
    const auto ask = [&outcome](const QString &, bool) {
        outcome.asked = true;
        return false;
    };
    const auto rewrite = [&](const QString &target, const QByteArray &old) {
        // A null array means that the screen was filled without a file, as for SaveNewNote; an
        // empty but existing file would need a non-null array. Otherwise the shown text is derived
        // from the very bytes on the disk, so the save finds the file as the screen knew it.
        Shown shown{!old.isNull(), old.isNull() ? QString() : crLfBreaks(fileText(old))};
        const Rewrite done
            = path != RewriteDay
                  ? saveNote(target, QStringLiteral("новая заметка"), shown, ask)
                  : rewriteDayFile(diary.archive(), day, QStringLiteral("новый день"), shown, ask);
        outcome.ok = done.ok;
        outcome.failure = done.failure;
    };
    switch (path) {
    case AddToDay:
    case AddNewDay: {
        const SaveResult added = addEntry(diary.archive(),
                                          path == AddToDay ? day : newDay,
                                          QStringLiteral("[12:30:00]"),
                                          QStringLiteral("Вечер"));
        outcome.ok = added.ok;
        outcome.failure = added.failure;
        break;
    }
    case RewriteDay:
        rewrite(diary.target(path), oldDay);
        break;
    case SaveNote:
        rewrite(diary.target(path), oldNote);
        break;
    case SaveNewNote:
        rewrite(diary.target(path), QByteArray());
        break;
    case RewritePassword:
    case NewPassword: {
        const SaveResult written = writePasswordHash(diary.settings(), passwordHash());
        outcome.ok = written.ok;
        outcome.failure = written.failure;
        break;
    }
    }
    return outcome;
}

// The handler that was active before dropLockWarnings was installed. It must be set by the time a
// message arrives, since all other messages are passed on through it.
QtMessageHandler testsHandler = nullptr;

// Qt's lock warns when a failing call keeps it from removing its file; the table makes it fail
// on purpose.
void dropLockWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg
        && (message.contains(QLatin1String("lock file"))
            || message.startsWith(QLatin1String("setNativeLocks"))))
        return;
    testsHandler(type, context, message);
}

// One planned failure: skip is how many calls of that name go through before the failing one, so 0
// fails the first call and 1 the second.
struct Fault
{
    std::string call;
    int skip;
    int error;
};

// Reads back what planText wrote. Each part needs all three fields, so an empty plan is not
// allowed: splitting it still gives one part, and that part has no second field to read.
std::vector<Fault> parsePlan(const QByteArray &plan)
{
    std::vector<Fault> faults;
    for (const QByteArray &part : plan.split(' ')) {
        const QList<QByteArray> fields = part.split(':');
        faults.push_back({fields.at(0).toStdString(), fields.at(1).toInt(), fields.at(2).toInt()});
    }
    return faults;
}

// Turns a plan into a QByteArray, a type that a test table can hold as it is. On Linux, a failing
// swap followed by a failing sync, {"renameat2", 0, EINVAL} and {"fsync", 0, EIO}, becomes
// "renameat2:0:22 fsync:0:5". Call names must hold neither a space nor a colon.
QByteArray planText(const std::vector<Fault> &faults)
{
    QList<QByteArray> parts;
    for (const Fault &fault : faults)
        parts << QByteArray::fromStdString(fault.call) + ':' + QByteArray::number(fault.skip) + ':'
                     + QByteArray::number(fault.error);
    return parts.join(' ');
}

// Replaces whatever was armed with this plan. The faults are added one by one, so without the
// disarm first those of an earlier plan would still be in force.
void arm(const std::vector<Fault> &faults)
{
    syscalls::disarm();
    for (const Fault &fault : faults)
        syscalls::alsoFail(fault.call.c_str(), fault.error, fault.skip);
}

// The calls a save makes under the faults given, each as its name and its count among the calls
// of that name; with the faults, only those after the last of them.
std::vector<Fault> callsOf(SavePath path, const std::vector<Fault> &faults = {})
{
    // Once before, so that what Qt does only once in a program (and the test's own run before
    // each row) is not counted.
    runSave(path, Diary(path));
    // A fresh diary, since the run above has already changed its own: a second save there would
    // find a different starting state and might make other calls.
    const Diary diary(path);
    arm(faults);
    syscalls::startRecording();
    runSave(path, diary);
    const std::vector<std::string> calls = syscalls::stopRecording();
    syscalls::disarm();
    std::map<std::string, int> seen;
    std::vector<Fault> numbered;
    // Faults not met yet. Calls are kept only once it is 0, and it is lowered after the call has
    // been looked at, so the last failing call is not listed itself. With renameat2:0 armed and
    // the calls open, renameat2, rename, only rename is kept, numbered 0. With no faults it starts
    // at 0 and every call is kept. If a fault is never reached the list stays empty, and the table
    // gets no rows from it.
    size_t pending = faults.size();
    for (const std::string &call : calls) {
        // Counted for every call, also before the faults are met, because skip counts from the
        // start of the save. The error 0 stored below is replaced by the caller with each error it
        // wants to try.
        const int n = seen[call]++;
        if (pending == 0)
            numbered.push_back({call, n, 0});
        for (const Fault &fault : faults) {
            if (fault.call == call && fault.skip == n)
                --pending;
        }
    }
    return numbered;
}

// Names for the errors used in the row names. An error missing here would show as "?", and two
// such rows for the same call could no longer be told apart.
const char *errorName(int error)
{
    switch (error) {
    case EIO:
        return "EIO";
    case ESTALE:
        return "ESTALE";
    case EINTR:
        return "EINTR";
    case ENOSPC:
        return "ENOSPC";
    case EDQUOT:
        return "EDQUOT";
    case EPERM:
        return "EPERM";
    case EINVAL:
        return "EINVAL";
    case ENOMEM:
        return "ENOMEM";
    }
    return "?";
}

// Row names read like "addEntry, renameat2 0 EINVAL + fsync 0 EIO": the save path, then each fault
// with its skip count and error. Such a name can be given on the test's command line to run that
// one row.
QByteArray rowName(SavePath path, const std::vector<Fault> &faults)
{
    QByteArray name = pathNames[path];
    const char *join = ", ";
    for (const Fault &fault : faults) {
        name += join + QByteArray::fromStdString(fault.call) + ' ' + QByteArray::number(fault.skip)
                + ' ' + errorName(fault.error);
        join = " + ";
    }
    return name;
}

const int errors[] = {EIO, ESTALE, EINTR, ENOSPC, EDQUOT, EPERM};
#endif

// How the rows of the table ended, for its closing line.
struct Ends
{
    int saved = 0;
    int unchanged = 0;
    int writtenAfterAll = 0;
};
Ends ends;

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// the table for the slot of the same name without that ending, which then runs once per row, so
// the two have to be renamed together.
class tst_store_faults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFailingCallLeavesTheFileUnchangedOrWhole_data();
    void everyFailingCallLeavesTheFileUnchangedOrWhole();
    void failedExistenceCheckIsNoMissingFile_data();
    void failedExistenceCheckIsNoMissingFile();
    void morningsEntryOutlivesAFailingLookAtTheDay_data();
    void morningsEntryOutlivesAFailingLookAtTheDay();
    void failedListingIsNoShortList_data();
    void failedListingIsNoShortList();
    void failedListingEndsTheProgram_data();
    void failedListingEndsTheProgram();
    void modeTheMountCannotKeepFailsNoSave_data();
    void modeTheMountCannotKeepFailsNoSave();
    void saveThatCannotBeTakenBackCountsAsTheFilesText();
    void fileLargerThanTheReaderTakesIsNotWritten();
    void entryThatWouldOutgrowTheReaderIsRefused();
    void longestDayFileNamesAreSaved_data();
    void longestDayFileNamesAreSaved();
    void byteOrderMarkDoesNotHideTheFirstSection();
};

void tst_store_faults::initTestCase()
{
    passwordHash() = hashPassword(QStringLiteral("654321"));
    QVERIFY(!passwordHash().isEmpty());
}

void tst_store_faults::cleanupTestCase()
{
    // The sum is 0 when the table test was not selected or was skipped, and then there is nothing
    // to report.
    if (ends.saved + ends.unchanged + ends.writtenAfterAll > 0)
        qInfo("failing calls: %d saves done, %d failed with the file unchanged, %d failed with the "
              "file written whole",
              ends.saved,
              ends.unchanged,
              ends.writtenAfterAll);
}

// Builds the table from what the saves really do: the calls are recorded while the table is made,
// so a save that gains a call gains rows by itself. Six errors are tried for each call, so a call
// added to a save costs at least six rows.
void tst_store_faults::everyFailingCallLeavesTheFileUnchangedOrWhole_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QByteArray>("plan");
#ifdef Q_OS_LINUX
    int rows = 0;
    const auto add = [&rows](SavePath path, const std::vector<Fault> &faults) {
        QTest::newRow(rowName(path, faults).constData()) << int(path) << planText(faults);
        ++rows;
    };
    for (const SavePath path :
         {AddToDay, AddNewDay, RewriteDay, SaveNote, SaveNewNote, RewritePassword, NewPassword}) {
        // Every call alone.
        for (const Fault &call : callsOf(path)) {
            for (const int error : errors)
                add(path, {{call.call, call.skip, error}});
        }
        // Where the file system cannot swap, and where the folder sync fails: then every later
        // call too.
        for (const Fault &first : {Fault{"renameat2", 0, EINVAL}, Fault{"fsync", 0, EIO}}) {
            // Calls before the first fault are the same as in an undisturbed save and have their
            // rows above. Listed here are the calls made after it, among them those made only
            // because it failed.
            for (const Fault &call : callsOf(path, {first})) {
                for (const int error : errors)
                    add(path, {first, {call.call, call.skip, error}});
            }
        }
        // A failed look at the file, then a failed sync, each with one error.
        for (const Fault &look : callsOf(path)) {
            // Limited to the calls that ask about a file without opening it. The sync fails with
            // the same error as the look, so the row tries a wrong idea of the file's existence
            // together with a save that has to be undone.
            if (look.call != "lstat" && look.call != "stat" && look.call != "access")
                continue;
            for (const int error : errors)
                add(path, {{look.call, look.skip, error}, {"fsync", 0, error}});
        }
        // Two plans of three faults that also block the way back after a failed sync. In the first
        // the swap is refused, one plain rename goes through and the second fails. In the second
        // the swap works once, then the next swap and the first plain rename both fail.
        add(path, {{"renameat2", 0, EINVAL}, {"fsync", 0, EIO}, {"rename", 1, EIO}});
        add(path, {{"fsync", 0, EIO}, {"renameat2", 1, EIO}, {"rename", 0, EIO}});
    }
    qInfo("%d rows of failing calls", rows);
#endif
}

// Runs the save twice per row: once without faults to learn the finished content, once under the
// plan. The report then decides what the file must hold: the new content if it says saved or
// written, the old content otherwise.
void tst_store_faults::everyFailingCallLeavesTheFileUnchangedOrWhole()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(int, path);
    QFETCH(QByteArray, plan);
    const SavePath savePath = SavePath(path);
    const Diary done(savePath);
    QVERIFY2(done.dir.isValid(), qUtf8Printable(done.dir.errorString()));
    runSave(savePath, done);
    const QMap<QString, QByteArray> whole = done.files();

    const Diary diary(savePath);
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    const QMap<QString, QByteArray> before = diary.files();
    const QString target = diary.target(savePath);
    const QString doneTarget = done.target(savePath);
    const bool existed = before.contains(target);

    // The filter covers just the save under faults. Handler and faults are put back before the
    // first check, since a failing check leaves the function and the later rows would run with
    // both still in place.
    testsHandler = qInstallMessageHandler(dropLockWarnings);
    arm(parsePlan(plan));
    const Outcome outcome = runSave(savePath, diary);
    syscalls::disarm();
    qInstallMessageHandler(testsHandler);

    QVERIFY(!outcome.asked);
    QMap<QString, QByteArray> after = diary.files();
    // take() removes the target from the map, so that what remains can be compared with the other
    // files. "<missing>" marks an absent file, and the same mark is used for the state before, so
    // a new note that was not created counts as unchanged.
    const QByteArray now = after.contains(target) ? after.take(target) : "<missing>";
    QMap<QString, QByteArray> others = before;
    others.remove(target);
    // A version kept on the way holds the file as it was, whatever failed after it.
    for (auto file = after.begin(); file != after.end();) {
        if (!file.key().contains(QLatin1String("/date/notes/versions"))) {
            ++file;
            continue;
        }
        if (!file.key().endsWith(QLatin1String("/versions.missed")))
            QCOMPARE(file.value(), before.value(target));
        file = after.erase(file);
    }
    // Apart from the target and the versions removed above, no file may have appeared, vanished or
    // changed. A leftover under a name that is not hidden would fail here.
    QCOMPARE(after, others);
    // A save can fail after the new content is in place; failure.written says so, and then the
    // file must be as complete as after a success. The finished content is looked up under the
    // other diary's path, as the two lie in different folders.
    if (outcome.ok || outcome.failure.written) {
        QVERIFY2(now == whole.value(doneTarget), "reported written, but not the new content");
        ++(outcome.ok ? ends.saved : ends.writtenAfterAll);
    } else {
        ++ends.unchanged;
        QVERIFY2(
            now == before.value(target, "<missing>"),
            qPrintable(
                QStringLiteral("reported unchanged, but the file holds %1 bytes").arg(now.size())));
        QVERIFY(saysWhy(outcome.failure));
        // What could not be read may or may not have been there; that it is unchanged holds.
        if (!outcome.failure.reading)
            QCOMPARE(outcome.failure.existed, existed);
    }
#endif
}

void tst_store_faults::failedExistenceCheckIsNoMissingFile_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
#ifdef Q_OS_LINUX
    for (const char *call : {"access", "stat"}) {
        for (const int error : {EIO, ESTALE, ENOMEM})
            QTest::addRow("%s %s", call, errorName(error)) << QByteArray(call) << error;
    }
#endif
}

// An error from access or stat says nothing about whether the file exists. Taking it for absence
// would start a second file for today, or treat settings that hold a password as having none.
void tst_store_faults::failedExistenceCheckIsNoMissingFile()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));

    // Today's file that cannot be looked at is still today's: an entry goes in front of it, or
    // the save fails when it cannot be read.
    syscalls::disarm();
    syscalls::alsoFail(call.constData(), error);
    const Target target = chooseTarget(diary.archive(), 1, QStringLiteral("02.04.2012"));
    syscalls::disarm();
    QCOMPARE(target.name, day);

    syscalls::disarm();
    syscalls::alsoFail(call.constData(), error);
    const PasswordHash read = readPasswordHash(diary.settings());
    syscalls::disarm();
    // Both a successful read and a reported failure are accepted, since another call may still get
    // at the file. Only the answer that there is no file is wrong.
    QVERIFY(read.status != PasswordHash::Missing);
    QCOMPARE(readBytes(diary.settings()), oldSettings);
#endif
}

void tst_store_faults::morningsEntryOutlivesAFailingLookAtTheDay_data()
{
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<int>("error");
#ifdef Q_OS_LINUX
    for (const char *call : {"access", "stat", "lstat", "open"}) {
        for (const int error : {ESTALE, EIO, EINTR})
            QTest::addRow("%s %s", call, errorName(error)) << QByteArray(call) << error;
    }
#endif
}

// The same kind of fault seen from the screen: the entry is typed and saved through the program's
// own controls. Afterwards the morning's entry must still be in the day file, whichever way the
// save ended.
void tst_store_faults::morningsEntryOutlivesAFailingLookAtTheDay()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QByteArray, call);
    QFETCH(int, error);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString dayFile = QStringLiteral("date/notes/archive/") + day;
    program.writeFile(dayFile, oldDay);
    QWidget *add = program.Show(QStringLiteral("addnote"));
    QVERIFY(add);
    QTRY_COMPARE(control<QLabel>(add, QStringLiteral("Label2"))->text(),
                 QStringLiteral("[12:30:00]"));
    auto *box = control<QPlainTextEdit>(add, QStringLiteral("Text1"));
    ProgramFixture::typeInto(box, QStringLiteral("Вечер"));

    // The first look at the day file of that kind fails while the entry is saved.
    syscalls::disarm();
    // Tied to the day file's path, so that the same call on other files goes through and does not
    // use up the fault.
    syscalls::alsoFailOn(
        call.constData(), QFile::encodeName(program.path(dayFile)).toStdString(), error);
    program.click(QStringLiteral("addnote"), 0);
    syscalls::disarm();

    const QByteArray now = program.readFile(dayFile);
    // Two endings are right. Without a message the entry stands in front of the old text and the
    // program has moved on. With one, the file is untouched and the add screen stays open with the
    // typed text, so that nothing has to be typed again.
    if (program.messages.isEmpty()) {
        QCOMPARE(now, encode(QStringLiteral("[12:30:00]\r\nВечер\r\n\r\n")) + oldDay);
        QCOMPARE(program.loaded(), QStringList{"news"});
    } else {
        QCOMPARE(program.messages.size(), 1);
        QCOMPARE(now, oldDay);
        QCOMPARE(program.loaded(), QStringList{"addnote"});
        QCOMPARE(box->toPlainText(), QStringLiteral("Вечер"));
    }
#endif
}

void tst_store_faults::failedListingIsNoShortList_data()
{
    QTest::addColumn<int>("skip");
    QTest::addColumn<QByteArray>("call");
    QTest::newRow("first read of the folder") << 0 << QByteArray("readdir");
    QTest::newRow("third read of the folder") << 2 << QByteArray("readdir");
    QTest::newRow("a link not followed") << 0 << QByteArray("fstatat");
}

// readdir returns a null pointer both at the end of a folder and on an error, with errno telling
// them apart. A listing that ignored this would pass off the entries read so far as the whole
// folder.
void tst_store_faults::failedListingIsNoShortList()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(int, skip);
    QFETCH(QByteArray, call);
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    // Adds 98 files, numbered 2 to 99, to the two the diary already has; the link below makes 101
    // entries, so the folder does not end before the failing read.
    for (int n = 2; n < 100; ++n)
        writeBytes(diary.archive() + u'/' + dayFileName(n, QStringLiteral("03.04.2012")), "x\r\n");
    QVERIFY(
        QFile::link(diary.archive() + u'/' + day, diary.archive() + QStringLiteral("/100. link")));
    syscalls::alsoFail(call.constData(), EIO, skip);
    const Listing listing = listFiles(diary.archive());
    syscalls::disarm();
    QVERIFY(!listing.ok);
    QCOMPARE(listing.failure.kind, Failure::SystemError);
    QCOMPARE(listing.failure.error, EIO);
    // The folder is named as the place of the failure, also in the row where the look at the link
    // failed.
    QCOMPARE(listing.failure.path, QDir::toNativeSeparators(diary.archive()));
#endif
}

void tst_store_faults::failedListingEndsTheProgram_data()
{
    QTest::addColumn<QString>("screen");
    QTest::newRow("reader") << "readnote";
    QTest::newRow("add screen counting the day files") << "addnote";
}

void tst_store_faults::failedListingEndsTheProgram()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(QString, screen);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "b\r\n");
    const QByteArray before = program.snapshot();
    program.Show(QStringLiteral("Form1"));
    // Armed after Form1 is shown, so that its start does not use up the fault. The 1 lets the
    // first read of the archive through: the listing breaks off after it has begun.
    syscalls::alsoFailOn("readdir", QFile::encodeName(program.archive()).toStdString(), EIO, 1);
    program.Show(screen);
    syscalls::disarm();
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Critical);
    QCOMPARE(program.messages.first().text,
             wording::readFailureText(failureAt(program.archive(), Failure::SystemError, EIO)));
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.snapshot(), before);
#endif
}

void tst_store_faults::modeTheMountCannotKeepFailsNoSave_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QByteArray>("plan");
    QTest::addColumn<int>("oldMode"); // the replaced file's permissions
    QTest::addColumn<bool>("saved");
#ifdef Q_OS_LINUX
    // This local table hides the errors array of the namespace and carries its own names, because
    // errorName knows neither ENOSYS nor EOPNOTSUPP.
    const struct
    {
        const char *name;
        int error;
    } errors[] = {{"EPERM", EPERM}, {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}};
    for (const SavePath path : {AddToDay, RewriteDay, SaveNote, RewritePassword}) {
        // What FAT, exFAT, CIFS and NTFS mounts answer: the staged file keeps the mode they give.
        for (const auto &[name, error] : errors) {
            const QByteArray number = QByteArray::number(error);
            QTest::addRow("%s, fchmod %s", pathNames[path], name)
                << int(path) << "fchmod:0:" + number << 0644 << true;
            // Both calls of fchown fail as well, so neither owner nor mode can be carried over.
            // The old mode 0600 makes the row stricter: any right for group or others on the new
            // file would fail it.
            QTest::addRow("%s, fchown and fchmod %s", pathNames[path], name)
                << int(path) << "fchown:0:" + number + " fchown:1:" + number + " fchmod:0:" + number
                << 0600 << true;
        }
        // A failure of the disk is no mode the mount lacks.
        QTest::addRow("%s, fchmod EIO", pathNames[path])
            << int(path) << QByteArray("fchmod:0:") + QByteArray::number(EIO) << 0644 << false;
        // The staged file would let its owner read what the replaced one kept from all: the
        // password's hash, a day of the diary.
        QTest::addRow("%s, fchmod ENOSYS over a file none may read", pathNames[path])
            << int(path) << QByteArray("fchmod:0:") + QByteArray::number(ENOSYS) << 0200 << false;
    }
#endif
}

// A diary on a stick: the file system cannot hold a mode of the program's choosing, and every
// file there has the mode the mount gives. Saves go on unless the new file would be opened wider
// than the old one was.
void tst_store_faults::modeTheMountCannotKeepFailsNoSave()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    QFETCH(int, path);
    QFETCH(QByteArray, plan);
    QFETCH(int, oldMode);
    QFETCH(bool, saved);
    const SavePath savePath = SavePath(path);
    const Diary done(savePath);
    QVERIFY2(done.dir.isValid(), qUtf8Printable(done.dir.errorString()));
    runSave(savePath, done);
    const QByteArray whole = readBytes(done.target(savePath));

    const Diary diary(savePath);
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    const QString target = diary.target(savePath);
    const QByteArray before = readBytes(target);
    const QByteArray name = QFile::encodeName(target);
    // Set after the old bytes are read, as the mode 0200 takes the right to read from the owner
    // too.
    QCOMPARE(::chmod(name.constData(), mode_t(oldMode)), 0);

    const std::vector<Fault> faults = parsePlan(plan);
    arm(faults);
    const int failedBefore = syscalls::failed;
    const Outcome outcome = runSave(savePath, diary);
    syscalls::disarm();
    // Proves that every planned fault was hit. The counter is not reset between rows, hence the
    // difference: a plan of three faults must raise it by exactly three. Otherwise a row could
    // pass without having tested anything.
    QCOMPARE(syscalls::failed, failedBefore + int(faults.size()));
    QVERIFY(!outcome.asked);
    struct stat now;
    QCOMPARE(::stat(name.constData(), &now), 0);
    if (saved) {
        QVERIFY2(outcome.ok, qUtf8Printable(wording::saveFailureText(outcome.failure)));
        QCOMPARE(readBytes(target), whole);
        // No permission bit may be set that the old file lacked; fewer are fine. Over 0644 a new
        // file with 0600 passes, as 0600 & ~0644 is 0; over 0600 one with 0640 leaves 0040 and
        // fails.
        QCOMPARE(int(now.st_mode & 07777 & ~oldMode), 0);
    } else {
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.failure.error, faults.back().error);
        QCOMPARE(readBytes(target), before);
        QCOMPARE(int(now.st_mode & 07777), oldMode);
    }
    // Looks for hidden files, which Diary::files() does not see, so that a staged file left behind
    // in the target's folder is found.
    const QStringList hidden = QDir(QFileInfo(target).path())
                                   .entryList(QDir::Hidden | QDir::Files | QDir::System)
                                   .filter(QRegularExpression(QStringLiteral("^\\.")));
    QCOMPARE(hidden, QStringList());
#endif
}

void tst_store_faults::saveThatCannotBeTakenBackCountsAsTheFilesText()
{
#ifndef Q_OS_LINUX
    QSKIP("needs the C library's calls to be interposed");
#else
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    bool asked = false;
    const auto ask = [&asked](const QString &, bool) {
        asked = true;
        return false;
    };
    // The calls counted are the note's own, not those of the day's version kept before it.
    writeBytes(diary.settings(), oldSettings + "\n[versions]\ndays=0\n");
    // Handed to both saves and not touched in between. The second one can pass without a question
    // only if the first, though it failed, has brought this up to the text it left in the file.
    Shown shown{true, crLfBreaks(fileText(oldNote))};
    // No swap, the folder not synced, and the old file not renamed back.
    arm({{"renameat2", 0, EINVAL}, {"fsync", 0, EIO}, {"rename", 1, EIO}});
    const Rewrite failed = saveNote(diary.note(), QStringLiteral("первая"), shown, ask);
    syscalls::disarm();
    QVERIFY(!failed.ok);
    QVERIFY(failed.failure.written);
    QCOMPARE(failed.failure.error, EIO);
    QCOMPARE(readBytes(diary.note()), encode(QStringLiteral("первая\r\n")));
    QVERIFY(wording::saveFailureText(failed.failure).contains(QStringLiteral("ещё раз не нужно")));

    // The file holds what the screen shows: the next save is no overwrite of someone's changes.
    const Rewrite next = saveNote(diary.note(), QStringLiteral("вторая"), shown, ask);
    QVERIFY(next.ok);
    QVERIFY(!asked);
    QCOMPARE(readBytes(diary.note()), encode(QStringLiteral("вторая\r\n")));
    QCOMPARE(QDir(diary.archive() + QStringLiteral("/..")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"note"});
#endif
}

void tst_store_faults::fileLargerThanTheReaderTakesIsNotWritten()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a limit on the size of files");
#else
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    const QString path = diary.target(AddToDay);
    // Never filled: a save that takes it would meet the 4 KB limit and fail otherwise.
    const QByteArray huge(maxFileSize + 1, Qt::Uninitialized);
    // The limit on file size makes the order visible: the size has to be checked before anything
    // is written. A write that began first would run into the limit and be reported as SystemError
    // instead of TooLarge.
    const WriteResult written = underFileSizeLimit([&] { return writeFile(path, huge); });
    QVERIFY(!written.ok);
    QCOMPARE(written.failure.kind, Failure::TooLarge);
    QVERIFY(written.failure.existed);
    QCOMPARE(readBytes(path), oldDay);
    QVERIFY(wording::saveFailureText(written.failure)
                .contains(QStringLiteral("стал бы больше 512 МБ")));
    QCOMPARE(QDir(diary.archive()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{otherDay, day}));

    // Exactly the bound is still allowed, so this one gets past the size check and fails at the
    // limit. Together the two cases pin the bound: maxFileSize is accepted, one byte more is not.
    const QByteArray fits(maxFileSize, Qt::Uninitialized);
    const WriteResult limited = underFileSizeLimit([&] { return writeFile(path, fits); });
    QCOMPARE(limited.failure.kind, Failure::SystemError);
#endif
}

void tst_store_faults::entryThatWouldOutgrowTheReaderIsRefused()
{
#ifndef Q_OS_UNIX
    QSKIP("needs a limit on the size of files");
#else
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    const QString path = diary.target(AddToDay);
    // A day the reader still takes, a few bytes short of the bound (sparse, so nothing is
    // written to the disk).
    QVERIFY(QFile::resize(path, maxFileSize - 8));
    // Eight bytes are left below the bound, and the heading "[12:30:00]" alone takes ten. The old
    // file is still readable, so the refusal must come from the size of the joined text and not
    // from reading, which the check of failure.reading below confirms.
    const SaveResult added = underFileSizeLimit([&] {
        return addEntry(
            diary.archive(), day, QStringLiteral("[12:30:00]"), QStringLiteral("Вечер"));
    });
    QVERIFY(!added.ok);
    QCOMPARE(added.failure.kind, Failure::TooLarge);
    QVERIFY(!added.failure.reading);
    QVERIFY(added.failure.existed);
    QCOMPARE(QFileInfo(path).size(), maxFileSize - 8);
    QCOMPARE(QDir(diary.archive()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{otherDay, day}));
#endif
}

void tst_store_faults::longestDayFileNamesAreSaved_data()
{
    QTest::addColumn<int>("bytes");
    QTest::newRow("248 bytes") << 248;
    QTest::newRow("251 bytes") << 251;
    QTest::newRow("254 bytes") << 254;
    QTest::newRow("255 bytes") << 255;
}

void tst_store_faults::longestDayFileNamesAreSaved()
{
#ifndef Q_OS_UNIX
    QSKIP("names are limited in bytes on POSIX file systems only");
#endif
    QFETCH(int, bytes);
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    // Two bytes a letter, so that a staging name cut short could cut a letter in half.
    QString name = QStringLiteral("003. ");
    // "003. " takes 5 bytes and each letter added below takes 2, so an odd remainder needs one
    // single-byte character. For 248 bytes the remainder is 243: the dash leaves 242, which is 121
    // letters. For 255 it is 250, or 125 letters without a dash. Without the dash the loop would
    // overshoot to 249.
    if ((bytes - name.size()) % 2)
        name += u'-';
    while (name.toUtf8().size() < bytes)
        name += u'д';
    QCOMPARE(name.toUtf8().size(), bytes);
    const QString path = diary.archive() + u'/' + name;

    const SaveResult added
        = addEntry(diary.archive(), name, QStringLiteral("[12:30:00]"), QStringLiteral("Вечер"));
    QVERIFY2(added.ok, qUtf8Printable(wording::saveFailureText(added.failure)));
    // Read back from the file just saved, so that the rewrite finds what it expects. On a mismatch
    // it would ask, and the callback's no would stop the save.
    Shown shown{true, crLfBreaks(fileText(readBytes(path)))};
    const Rewrite rewritten = rewriteDayFile(
        diary.archive(), name, QStringLiteral("другой"), shown, [](const QString &, bool) {
            return false;
        });
    QVERIFY2(rewritten.ok, qUtf8Printable(wording::saveFailureText(rewritten.failure)));
    QCOMPARE(readBytes(path), encode(QStringLiteral("другой\r\n")));
    // Hidden files are listed too, so a staged file left by either save would show up here.
    QCOMPARE(QDir(diary.archive()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{otherDay, day, name}));
}

void tst_store_faults::byteOrderMarkDoesNotHideTheFirstSection()
{
    const Diary diary;
    QVERIFY2(diary.dir.isValid(), qUtf8Printable(diary.dir.errorString()));
    const QString settings = diary.settings();
    const QByteArray mark = "\xef\xbb\xbf";
    // The section header follows the mark directly. A parser that kept the mark as part of the
    // line would not see "[web]" at its start and would find no address.
    writeBytes(settings, mark + "[web]\r\nurl=https://example.org/\r\n");
    QCOMPARE(webPageUrl(diary.dir.path()), QStringLiteral("https://example.org/"));

    writeBytes(settings,
               mark + "[password]\r\nhash=\"" + passwordHash() + "\"\r\n[web]\r\nurl=x\r\n");
    const PasswordHash read = readPasswordHash(settings);
    QCOMPARE(read.status, PasswordHash::Ok);
    QVERIFY(verifyPassword(read.hash, QStringLiteral("654321")));

    // Rewritten in place, the mark still first: one password section, not a second one.
    const QByteArray other = hashPassword(QStringLiteral("123456"));
    QVERIFY(writePasswordHash(settings, other).ok);
    // Comparing the whole file checks several things at once: the mark is kept and stands once,
    // the hash is replaced where it was, the CRLF breaks stay and the section after it is
    // untouched.
    QCOMPARE(readBytes(settings),
             mark + "[password]\r\nhash=\"" + other + "\"\r\n[web]\r\nurl=x\r\n");
}

QTEST_MAIN(tst_store_faults)
#include "tst_store_faults.moc"
