/*
 * Tests how the store keeps earlier states of the diary's files and puts them back. A Diary object
 * builds a small diary in a temporary folder and sets the day its saves count as, so a test can
 * play several days in a row. A save puts the bytes it replaces into a slot, a folder under
 * versions/ named after that day; planRestore turns a slot into steps and removals, and restore
 * carries them out and names the slot that undoes them. Some tests steer the store through hooks
 * in seams, which are global and have to be reset after use.
 */
#include "FileBytes.h"
#include "store/Count.h"
#include "store/Diary.h"
#include "store/DiaryLock.h"
#include "store/Leftovers.h"
#include "store/Versions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace store;

namespace {

const QString dayName = QStringLiteral("001. 01.12.2026");
const QDate firstDay(2026, 12, 1);

// A diary with one day file and the note, its saves made on the day the test sets.
class Diary
{
public:
    Diary()
    {
        QDir().mkpath(archive());
        writeBytes(dayFile(), "[10:00:00]\r\nA\r\n\r\n\r\n");
        writeBytes(note(), "note A\r\n");
        // The hook captures this and reads day on each call, so a test changes the date by
        // assigning day. There is one hook for the whole process, so two Diary objects alive at
        // once would share the later one's day.
        seams::versionDay = [this] { return day; };
    }
    // The hook is cleared before the members go, since it would otherwise point at a dead object.
    ~Diary() { seams::versionDay = nullptr; }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString notes() const { return path(QStringLiteral("date/notes")); }
    QString archive() const { return path(QStringLiteral("date/notes/archive")); }
    QString dayFile() const { return archive() + u'/' + dayName; }
    QString note() const { return path(QStringLiteral("date/notes/note")); }
    QString versions() const { return path(QStringLiteral("date/notes/versions")); }
    DiaryFolders folders() const { return DiaryFolders::inNotes(notes()); }

    // Saves as if the text had been loaded just now: shown is built from the file's present bytes,
    // and the callback answers yes to whatever the save asks. The result tells only whether the
    // save itself succeeded, not whether a version was kept.
    bool rewrite(const QString &text)
    {
        Shown shown{true, crLfBreaks(fileText(readBytes(dayFile())))};
        return rewriteDayFile(
                   archive(), dayName, text, shown, [](const QString &, bool) { return true; })
            .ok;
    }
    bool saveNoteText(const QString &text)
    {
        Shown shown{true, crLfBreaks(fileText(readBytes(note())))};
        return saveNote(note(), text, shown, [](const QString &, bool) { return true; }).ok;
    }

    // Every file below versions/ but the slots' own records, as "slot/name=bytes".
    QStringList kept() const
    {
        QStringList found;
        // Without QDir::Hidden the iterator passes over names that start with a dot on Unix, which
        // leaves out a slot's .new record and staged files.
        QDirIterator it(versions(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            found << QDir(versions()).relativeFilePath(file) + u'=' + readBytes(file);
        }
        found.sort();
        return found;
    }

    QDate day = firstDay;

private:
    QTemporaryDir m_dir;
};

// Gives the slot name of a day counted from firstDay: 0 gives 2026-12-01 and 1 gives 2026-12-02.
QString slotOf(int dayOffset)
{
    return firstDay.addDays(dayOffset).toString(Qt::ISODate);
}

#ifdef Q_OS_UNIX
// Holds the diary's lock in a process of its own until killed, as another copy saving would.
pid_t holdLockElsewhere(const QString &notes)
{
    // The child reports through this pipe whether it got the lock, and the parent's read blocks
    // until then, so when a pid is returned the lock is already held. The caller has to kill and
    // reap that process.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        DiaryLock lock(notes);
        const char answer = lock.takeIfFree() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // The child must not return into the test code it was forked from, and the lock object has
        // to stay alive, so it sleeps here until a signal ends it.
        for (;;)
            ::pause();
    }
    char answer = 0;
    (void)!::read(ready[0], &answer, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return answer == 'y' ? pid : -1;
}
#endif

} // namespace

class tst_versions : public QObject
{
    Q_OBJECT

private slots:
    void savesKeepTheDaysFirstState_data();
    void savesKeepTheDaysFirstState();
    void versionThatCannotBeKeptIsRecordedAndTheSaveGoesOn_data();
    void versionThatCannotBeKeptIsRecordedAndTheSaveGoesOn();
    void oldVersionsAreRemovedAndRecentOnesStay();
    void sweepAndCountLeaveVersionsAlone();
    void restorePutsBackADayFileOrTheNote_data();
    void restorePutsBackADayFileOrTheNote();
    void restoreAsOfADateAndItsUndo();
    void versionThatIsNoPlainFileIsRefused_data();
    void versionThatIsNoPlainFileIsRefused();
    void restoreWaitsForTheLockOfAnotherCopy_data();
    void restoreWaitsForTheLockOfAnotherCopy();
    void removalThatFailsRemovesNothing_data();
    void removalThatFailsRemovesNothing();
    void somethingElseWhereANewDayStoodIsRefused_data();
    void somethingElseWhereANewDayStoodIsRefused();
    void removalKeepsTheNumberingSound_data();
    void removalKeepsTheNumberingSound();
    void restoreOfANameOutsideTheArchiveIsRefused_data();
    void restoreOfANameOutsideTheArchiveIsRefused();
};

// Each step: "day file" or "note" or "entry", the text, and the day (0 the first) it is saved on.
void tst_versions::savesKeepTheDaysFirstState_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("kept");

    const QString a = QStringLiteral("[10:00:00]\r\nA\r\n\r\n\r\n");
    const QString day0 = slotOf(0) + u'/' + dayName + u'=';
    QTest::newRow("first save of a day keeps the old bytes")
        << QStringList{"day file|B|0"} << QByteArray() << QStringList{day0 + a};
    // Three saves on day 0 change A, B and C in turn, yet only A is kept, since the slot already
    // holds the day's first state.
    QTest::newRow("later saves that day keep nothing more")
        << QStringList{"day file|B|0", "day file|C|0", "entry|D|0"} << QByteArray()
        << QStringList{day0 + a};
    // Day 1 finds no version in its own slot, so it keeps what the day before left, which is B
    // with the line end the save adds.
    QTest::newRow("a new day keeps again")
        << QStringList{"day file|B|0", "day file|C|1"} << QByteArray()
        << QStringList{day0 + a, slotOf(1) + u'/' + dayName + QStringLiteral("=B\r\n")};
    QTest::newRow("an added entry keeps the day as it was")
        << QStringList{"entry|B|0"} << QByteArray() << QStringList{day0 + a};
    QTest::newRow("the note is kept as note")
        << QStringList{"note|B|0", "note|C|0"} << QByteArray()
        << QStringList{slotOf(0) + QStringLiteral("/note=note A\r\n")};
    // The texts lack the last line break of their files, three after A in the day file against two
    // here, and the save adds it, so the bytes come out the same and there is no earlier state to
    // keep.
    QTest::newRow("a save of the text as loaded keeps nothing")
        << QStringList{"day file|[10:00:00]\r\nA\r\n\r\n|0", "note|note A|0"} << QByteArray()
        << QStringList();
    QTest::newRow("days=0 keeps nothing") << QStringList{"day file|B|0", "note|B|0"}
                                          << QByteArray("[versions]\ndays=0\n") << QStringList();
    QTest::newRow("days=3 keeps as the default does")
        << QStringList{"day file|B|0"} << QByteArray("[versions]\ndays=3\n")
        << QStringList{day0 + a};
}

void tst_versions::savesKeepTheDaysFirstState()
{
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, kept);
    Diary diary;
    if (!settings.isEmpty())
        writeBytes(diary.path(QStringLiteral("lumidary.ini")), settings);
    for (const QString &step : std::as_const(steps)) {
        const QStringList parts = step.split(u'|');
        diary.day = firstDay.addDays(parts[2].toInt());
        const QByteArray before
            = readBytes(parts[0] == QLatin1String("note") ? diary.note() : diary.dayFile());
        bool saved = false;
        if (parts[0] == QLatin1String("day file"))
            saved = diary.rewrite(parts[1]);
        else if (parts[0] == QLatin1String("note"))
            saved = diary.saveNoteText(parts[1]);
        else
            saved = addEntry(diary.archive(), dayName, QStringLiteral("[11:00:00]"), parts[1]).ok;
        QVERIFY2(saved, qPrintable(step));
        // A text as loaded goes back byte for byte.
        if (parts[1].startsWith(QLatin1String("[10")) || parts[1] == QLatin1String("note A"))
            QCOMPARE(readBytes(parts[0] == QLatin1String("note") ? diary.note() : diary.dayFile()),
                     before);
    }
    QCOMPARE(diary.kept(), kept);
    if (kept.isEmpty())
        QVERIFY(!QFileInfo::exists(diary.versions()));
#ifdef Q_OS_UNIX
    // As private as the diary: the owner's alone, whatever the umask lets others have.
    for (const QString &version : std::as_const(kept)) {
        // For "2026-12-01/001. 01.12.2026=..." the part before the first slash is the slot, and
        // the part from there to the first equals sign is the file name.
        const QString slot = diary.versions() + u'/' + version.section(u'/', 0, 0);
        struct stat info;
        for (const QString &path : {diary.versions(), slot}) {
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
        const QString file = slot + u'/' + version.section(u'/', 1).section(u'=', 0, 0);
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
    }
#endif
}

// What stands where a version belongs, or a disk that refuses it.
void tst_versions::versionThatCannotBeKeptIsRecordedAndTheSaveGoesOn_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("a file where versions/ belongs") << "versions file";
    QTest::newRow("a file where the day's folder belongs") << "slot file";
    QTest::newRow("a folder where the version belongs") << "version folder";
#ifdef Q_OS_UNIX
    QTest::newRow("versions/ a link elsewhere") << "versions link";
    QTest::newRow("the day's folder a link elsewhere") << "slot link";
    QTest::newRow("a link where the version belongs") << "version link";
    QTest::newRow("the version's write fails") << "write fails";
#endif
}

void tst_versions::versionThatCannotBeKeptIsRecordedAndTheSaveGoesOn()
{
    QFETCH(QString, fault);
    Diary diary;
    // The links lead here, so anything the store wrote through one would show up as an entry in
    // this folder, which has to stay empty.
    QTemporaryDir elsewhere;
    QVERIFY2(elsewhere.isValid(), qPrintable(elsewhere.errorString()));
    const QString slot = diary.versions() + u'/' + slotOf(0);
    if (fault == QLatin1String("versions file")) {
        writeBytes(diary.versions(), "mine");
    } else if (fault.startsWith(QLatin1String("slot"))) {
        QVERIFY(QDir().mkpath(diary.versions()));
        if (fault.endsWith(QLatin1String("file")))
            writeBytes(slot, "mine");
        else
            QVERIFY(QFile::link(elsewhere.path(), slot));
    } else if (fault == QLatin1String("version folder")) {
        QVERIFY(QDir().mkpath(slot + u'/' + dayName));
    } else if (fault == QLatin1String("versions link")) {
        QVERIFY(QFile::link(elsewhere.path(), diary.versions()));
    } else if (fault == QLatin1String("version link")) {
        QVERIFY(QDir().mkpath(slot));
        // The link's target does not exist, so a write that followed the link would create it in
        // elsewhere and be noticed.
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("taken")), slot + u'/' + dayName));
    }

    // Longer than the 4 KB the limit lets through, where the new text is short.
    if (fault == QLatin1String("write fails"))
        writeBytes(diary.dayFile(), QByteArray(8192, 'x') + "\r\n");
    const QByteArray old = readBytes(diary.dayFile());
    bool saved = false;
#ifdef Q_OS_UNIX
    // The version needs 8194 bytes and hits the limit, while the new day file needs 7 and fits, so
    // only the keeping fails.
    if (fault == QLatin1String("write fails"))
        saved = underFileSizeLimit([&] { return diary.rewrite(QStringLiteral("short")); });
    else
#endif
        saved = diary.rewrite(QStringLiteral("short"));
    QVERIFY(saved);
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("short\r\n"));
    // Nothing went through a link.
    QCOMPARE(
        QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList());

    VersionList list = listVersions(diary.folders());
    QCOMPARE(list.kept.size(), 0);
    QCOMPARE(list.missed.size(), 1);
    QCOMPARE(list.missed.first().slot, slotOf(0));
    QCOMPARE(list.missed.first().file, dayName);
    QVERIFY(saysWhy(list.missed.first().failure));

    // A later save that day keeps no later state in the first one's place, and records once.
    QVERIFY(diary.rewrite(QStringLiteral("later")));
    // In the "write fails" row this save runs outside the size limit and could keep a version. It
    // must not, because the file now holds "short", which is not the state the day began with.
    list = listVersions(diary.folders());
    QCOMPARE(list.kept.size(), 0);
    QCOMPARE(list.missed.size(), 1);
    Q_UNUSED(old)
}

void tst_versions::oldVersionsAreRemovedAndRecentOnesStay()
{
    Diary diary;
    // Fifty-eight days before 1 March 2027 is 2 January. The slot of 1 January is 59 days old and
    // goes with the three December ones, which makes the four removals expected below, and 28
    // February stays.
    const QDate today(2027, 3, 1);
    const auto slotPath = [&](const QString &name) { return diary.versions() + u'/' + name; };
    const QStringList slotNames
        = {"2026-12-30", "2026-12-31", "2026-12-31.2", "2027-01-01", "2027-02-28"};
    for (const QString &name : slotNames) {
        QVERIFY(QDir().mkpath(slotPath(name)));
        writeBytes(slotPath(name) + u'/' + dayName, "old");
    }
    // What a killed save left staged there goes with its slot.
    writeBytes(slotPath("2026-12-30") + QStringLiteral("/.lumidary-saving.note.ABC123"), "x");
    // Not the program's: stays.
    QVERIFY(QDir().mkpath(slotPath("holiday")));
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(QStringLiteral("mine")), "mine");
#ifdef Q_OS_UNIX
    // The name is that of an old slot, but the link leads to a folder whose file must survive the
    // removal.
    QVERIFY(QFile::link(elsewhere.path(), slotPath("2026-01-01")));
#endif

    // A limit of 0 removes nothing rather than everything; the next call still finds all four.
    QCOMPARE(removeOldVersions(diary.folders(), today, 0), 0);
    QCOMPARE(removeOldVersions(diary.folders(), today, 58), 4);
    QStringList left = QDir(diary.versions()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.removeAll(QStringLiteral("2026-01-01"));
    QCOMPARE(left, (QStringList{"2027-02-28", "holiday"}));
    QCOMPARE(readBytes(elsewhere.filePath(QStringLiteral("mine"))), QByteArray("mine"));
}

void tst_versions::sweepAndCountLeaveVersionsAlone()
{
    Diary diary;
    QVERIFY(diary.rewrite(QStringLiteral("B")));
    QVERIFY(diary.saveNoteText(QStringLiteral("B")));
    const QString staged = QStringLiteral("/.lumidary-saving.note.ABC123");
    const QStringList planted = {diary.versions() + u'/' + slotOf(0) + staged,
                                 diary.path(QStringLiteral("date/notes/drafts")) + staged};
    QVERIFY(QDir().mkpath(diary.path(QStringLiteral("date/notes/drafts"))));
    for (const QString &file : planted)
        writeBytes(file, "staged");
    const QStringList before = diary.kept();
    QCOMPARE(before.size(), 2);

    sweepLeftovers(diary.path(QString()));
    for (const QString &file : planted)
        QCOMPARE(readBytes(file), QByteArray("staged"));
    QCOMPARE(diary.kept(), before);
    const Count count = countFiles(diary.archive());
    QVERIFY(count.ok);
    // Versions carry the same file names as day files, and counting them would put off the numbers
    // given to new days, so the count covers only the archive's one file.
    QCOMPARE(count.files, 1);
}

void tst_versions::restorePutsBackADayFileOrTheNote_data()
{
    QTest::addColumn<bool>("note");
    QTest::newRow("a day file") << false;
    QTest::newRow("the note") << true;
}

void tst_versions::restorePutsBackADayFileOrTheNote()
{
    QFETCH(bool, note);
    Diary diary;
    // Both kinds of file go through the same three saves: slot 0 then holds the first state and
    // slot 1 holds B, since "spoilt" replaces C on a day that has its version already.
    const auto save = [&](const QString &text) {
        return note ? diary.saveNoteText(text) : diary.rewrite(text);
    };
    const QString file = note ? QStringLiteral("note") : dayName;
    const QString path = note ? diary.note() : diary.dayFile();
    const QByteArray first = readBytes(path);
    QVERIFY(save(QStringLiteral("B")));
    diary.day = firstDay.addDays(1);
    QVERIFY(save(QStringLiteral("C")));
    QVERIFY(save(QStringLiteral("spoilt")));

    // On the day of the first version: the file as it was at that day's start.
    const RestorePlan plan = planRestore(diary.folders(), file, slotNamed(slotOf(0)));
    QVERIFY2(plan.failure.isEmpty(), qPrintable(plan.failure.path));
    QCOMPARE(plan.steps.size(), 1);
    const Restored done = restore(diary.folders(), plan);
    QVERIFY2(done.ok, qPrintable(done.failure.path));
    QCOMPARE(readBytes(path), first);
    // The spoilt state is kept first, beside the day's own first state, which stays.
    QCOMPARE(done.undo, slotOf(1) + QStringLiteral(".2"));
    QCOMPARE(readBytes(diary.versions() + u'/' + done.undo + u'/' + file), "spoilt\r\n");
    QCOMPARE(readBytes(diary.versions() + u'/' + slotOf(1) + u'/' + file), "B\r\n");

    // A restore is undone by restoring its own slot; a file already so is left alone.
    const Restored undone
        = restore(diary.folders(), planRestore(diary.folders(), file, slotNamed(done.undo)));
    QVERIFY(undone.ok);
    QCOMPARE(readBytes(path), "spoilt\r\n");
    // With the bytes equal to the version there is no step to plan, so a repeated restore does
    // nothing.
    QVERIFY(planRestore(diary.folders(), file, slotNamed(done.undo)).steps.isEmpty());
}

void tst_versions::restoreAsOfADateAndItsUndo()
{
    Diary diary;
    const QString second = QStringLiteral("002. 02.12.2026");
    const QByteArray firstDayFile = readBytes(diary.dayFile());
    const QByteArray firstNote = readBytes(diary.note());
    // Day 0 keeps the first day file, day 1 makes the second day file and keeps the first note,
    // and day 2 keeps B.
    QVERIFY(diary.rewrite(QStringLiteral("B")));
    diary.day = firstDay.addDays(1);
    QVERIFY(
        addEntry(diary.archive(), second, QStringLiteral("[09:00:00]"), QStringLiteral("x")).ok);
    QVERIFY(diary.saveNoteText(QStringLiteral("note B")));
    diary.day = firstDay.addDays(2);
    QVERIFY(diary.rewrite(QStringLiteral("C")));
    const QByteArray lastDayFile = readBytes(diary.dayFile());
    const QByteArray lastNote = readBytes(diary.note());

    const QByteArray secondBytes = readBytes(diary.archive() + u'/' + second);

    // Every file as it was when the first day began: the day file, the note; the day file
    // written later was not there then and goes.
    const RestorePlan plan = planRestore(diary.folders(), QString(), slotNamed(slotOf(0)));
    QVERIFY(plan.failure.isEmpty());
    // The empty name given to the plan asks for every file. The note has no version in slot 0, so
    // its state comes from slot 1, the only one that has it; the note was unchanged until then.
    QCOMPARE(plan.removals.size(), 1);
    QCOMPARE(plan.removals.first().file, second);
    const Restored done = restore(diary.folders(), plan);
    QVERIFY(done.ok);
    QCOMPARE(done.restored, (QStringList{dayName, "note"}));
    QCOMPARE(done.removed, QStringList{second});
    QCOMPARE(readBytes(diary.dayFile()), firstDayFile);
    QCOMPARE(readBytes(diary.note()), firstNote);
    QVERIFY(!QFile::exists(diary.archive() + u'/' + second));
    QCOMPARE(countFiles(diary.archive()).files, 1);

    // As of the restore's own slot: every file as it was just before it, the one taken away too.
    const Restored undone
        = restore(diary.folders(), planRestore(diary.folders(), QString(), slotNamed(done.undo)));
    QVERIFY(undone.ok);
    QCOMPARE(readBytes(diary.dayFile()), lastDayFile);
    QCOMPARE(readBytes(diary.note()), lastNote);
    // The restore had to keep the bytes of the file it took away, or this undo could not bring it
    // back.
    QCOMPARE(readBytes(diary.archive() + u'/' + second), secondBytes);

    // The first day's own state was never written over.
    QCOMPARE(readBytes(diary.versions() + u'/' + slotOf(0) + u'/' + dayName), firstDayFile);
}

void tst_versions::versionThatIsNoPlainFileIsRefused_data()
{
    QTest::addColumn<bool>("link");
#ifdef Q_OS_UNIX
    QTest::newRow("a link") << true;
#endif
    QTest::newRow("a folder") << false;
}

void tst_versions::versionThatIsNoPlainFileIsRefused()
{
    QFETCH(bool, link);
    Diary diary;
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    writeBytes(secret, "not the diary's");
    const QString version = diary.versions() + u'/' + slotOf(0) + u'/' + dayName;
    QVERIFY(QDir().mkpath(diary.versions() + u'/' + slotOf(0)));
    if (link)
        QVERIFY(QFile::link(secret, version));
    else
        QVERIFY(QDir().mkpath(version));
    const QByteArray before = readBytes(diary.dayFile());

    const RestorePlan plan = planRestore(diary.folders(), dayName, slotNamed(slotOf(0)));
    QCOMPARE(plan.failure.kind, Failure::NotRegularFile);
    QVERIFY(plan.steps.isEmpty());
    // The plan's failure is not repeated here: a plan without steps or removals carries out
    // nothing and returns ok, so a caller has to look at plan.failure first.
    QVERIFY(restore(diary.folders(), plan).ok);
    QCOMPARE(readBytes(diary.dayFile()), before);
}

void tst_versions::restoreWaitsForTheLockOfAnotherCopy_data()
{
    QTest::addColumn<bool>("removal");
    QTest::newRow("a file put back") << false;
    QTest::newRow("a file taken away") << true;
}

void tst_versions::restoreWaitsForTheLockOfAnotherCopy()
{
#ifndef Q_OS_UNIX
    QSKIP("holds the lock from a forked process");
#else
    QFETCH(bool, removal);
    Diary diary;
    const QString second = diary.archive() + QStringLiteral("/002. 02.12.2026");
    const QString file = removal ? QFileInfo(second).fileName() : dayName;
    const QString path = removal ? second : diary.dayFile();
    // Both changes are made on day 0, and slot 0 stands for the moment before that day's first
    // save, so a restore takes away the file made then, or puts A back.
    if (removal)
        QVERIFY(addEntry(diary.archive(),
                         QFileInfo(second).fileName(),
                         QStringLiteral("[09:00:00]"),
                         QStringLiteral("B"))
                    .ok);
    else
        QVERIFY(diary.rewrite(QStringLiteral("B")));
    const QByteArray before = readBytes(path);
    const RestorePlan plan = planRestore(diary.folders(), file, slotNamed(slotOf(0)));
    QCOMPARE(plan.steps.size() + plan.removals.size(), 1);
    const pid_t other = holdLockElsewhere(diary.notes());
    QVERIFY(other > 0);
    // The restore meets the other copy's lock and waits; the other copy then ends.
    bool waited = false;
    // Called while the restore waits. It checks that the file is still untouched, then kills the
    // holder and reaps it, so the process and its lock are gone before the restore goes on.
    seams::waitingForLock = [&] {
        waited = true;
        QCOMPARE(readBytes(path), before);
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    };
    const Restored done = restore(diary.folders(), plan);
    // The hook captures locals by reference and must not outlive them.
    seams::waitingForLock = nullptr;
    // Without this check a restore that ignored the lock would pass as well.
    QVERIFY(waited);
    QVERIFY(done.ok);
    if (removal)
        QVERIFY(!QFile::exists(second));
    else
        QCOMPARE(readBytes(path), QByteArray("[10:00:00]\r\nA\r\n\r\n\r\n"));
#endif
}

// Two day files made on the second day, and the first one rewritten: a restore as of the first
// day takes both away and puts the first back.
void tst_versions::removalThatFailsRemovesNothing_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("a stand-in that fails") << false;
#ifdef Q_OS_UNIX
    QTest::newRow("a read-only folder") << true;
#endif
}

void tst_versions::removalThatFailsRemovesNothing()
{
    QFETCH(bool, readOnly);
    Diary diary;
    // Root removes files from a folder of mode 0500: a read-only disk of its own then.
    std::optional<SmallDisk> disk;
#ifdef Q_OS_UNIX
    if (readOnly && ::geteuid() == 0) {
        // The mount covers the archive folder and hides the day file in it, so its bytes are read
        // first and written again on the new disk.
        const QByteArray first = readBytes(diary.dayFile());
        disk.emplace(diary.archive(), "1m");
        if (!disk->mounted())
            QSKIP("no read-only folder: root, and mounting is not allowed");
        writeBytes(diary.dayFile(), first);
    }
#endif
    // Every save here falls on day 1, so slot 0 has no folder, and a restore as of it works from
    // what slot 1 recorded.
    diary.day = firstDay.addDays(1);
    for (const QString &name :
         {QStringLiteral("002. 02.12.2026"), QStringLiteral("003. 02.12.2026")})
        QVERIFY(addEntry(diary.archive(), name, QStringLiteral("[09:00:00]"), name).ok);
    QVERIFY(diary.rewrite(QStringLiteral("B")));
    const auto archive = [&] {
        QStringList files;
        // Hidden names are listed too, so a staged file left in the archive would make the lists
        // differ.
        for (const QString &name : QDir(diary.archive()).entryList(QDir::Files | QDir::Hidden))
            files << name + u'=' + readBytes(diary.archive() + u'/' + name);
        return files;
    };
    const QStringList before = archive();
    const RestorePlan plan = planRestore(diary.folders(), QString(), slotNamed(slotOf(0)));
    QCOMPARE(plan.removals.size(), 2);
    QCOMPARE(plan.steps.size(), 1);

    int tries = 0;
    if (disk)
        QVERIFY(disk->setReadOnly(true));
    else if (readOnly)
        QVERIFY(
            QFile::setPermissions(diary.archive(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    else
        store::seams::removing = [&](const QString &) {
            ++tries;
            return EIO;
        };
    const Restored done = restore(diary.folders(), plan);
    store::seams::removing = nullptr;
    // Comes before the checks, since a failing one returns at once and the temporary folder could
    // not be emptied while read-only.
    QFile::setPermissions(diary.archive(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!done.ok);
    QCOMPARE(done.failure.kind, Failure::SystemError);
    // A disk mounted read-only gives EROFS, a folder without the write permission EACCES, and the
    // hook its own EIO.
    QCOMPARE(done.failure.error, disk ? EROFS : readOnly ? EACCES : EIO);
    // The step that would put the first day back is not carried out either, so the diary is not
    // left half restored.
    QVERIFY(done.removed.isEmpty() && done.restored.isEmpty());
    // Two removals are planned but the first failure ends the restore after one try; in the
    // read-only rows the hook is not set and counts nothing.
    QCOMPARE(tries, readOnly ? 0 : 1);
    // Nothing was taken away and nothing written; what would have been is kept all the same.
    QCOMPARE(archive(), before);
    QVERIFY(!done.undo.isEmpty());
    QCOMPARE(readBytes(diary.versions() + u'/' + done.undo + QStringLiteral("/002. 02.12.2026")),
             readBytes(diary.archive() + QStringLiteral("/002. 02.12.2026")));
}

void tst_versions::somethingElseWhereANewDayStoodIsRefused_data()
{
    QTest::addColumn<bool>("link");
#ifdef Q_OS_UNIX
    QTest::newRow("a link") << true;
#endif
    QTest::newRow("a folder") << false;
}

void tst_versions::somethingElseWhereANewDayStoodIsRefused()
{
    QFETCH(bool, link);
    Diary diary;
    const QString name = QStringLiteral("002. 02.12.2026");
    const QString path = diary.archive() + u'/' + name;
    diary.day = firstDay.addDays(1);
    QVERIFY(addEntry(diary.archive(), name, QStringLiteral("[09:00:00]"), QStringLiteral("B")).ok);
    // The day file's place taken since by a link to a file elsewhere, or by a folder.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("secret"));
    writeBytes(secret, "not the diary's");
    // The store recorded the name as new on day 1, and the swap is made behind its back, so that
    // record now names something else.
    QVERIFY(QFile::remove(path));
    if (link)
        QVERIFY(QFile::link(secret, path));
    else
        QVERIFY(QDir().mkpath(path));

    for (const QString &file : {QString(), name}) {
        const RestorePlan plan = planRestore(diary.folders(), file, slotNamed(slotOf(0)));
        QCOMPARE(plan.failure.kind, Failure::NotRegularFile);
        QVERIFY(plan.removals.isEmpty() && plan.steps.isEmpty());
    }
    // Nor does the store take it away when asked to.
    QCOMPARE(removeFile(path).kind, Failure::NotRegularFile);
    // Both checks are needed: for a link, exists follows it and tells about the target, while
    // isSymLink tells that the link itself is still there.
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(readBytes(secret), QByteArray("not the diary's"));
}

// A day made after the moment goes only where the program, counting the day files left, would
// not give a number again that a day file that stays has.
void tst_versions::removalKeepsTheNumberingSound_data()
{
    QTest::addColumn<QString>("byHand");
    QTest::addColumn<bool>("removed");
    // Without 002 one file is left, the next number is 002, and no file has it.
    QTest::newRow("the newest day") << QString() << true;
    // Without 002 two files would be left and the next number would be 003, which the file put
    // there by hand already has, so 002 stays.
    QTest::newRow("a day below one put there by hand") << "003. 03.12.2026" << false;
    // Without 002 the next number is 003, which is free. The count would run into 005 in time
    // whether 002 goes or stays, so keeping it would gain nothing.
    QTest::newRow("a day in a diary numbered past its count already") << "005. 05.12.2026" << true;
}

void tst_versions::removalKeepsTheNumberingSound()
{
    QFETCH(QString, byHand);
    QFETCH(bool, removed);
    Diary diary;
    const QString name = QStringLiteral("002. 02.12.2026");
    diary.day = firstDay.addDays(1);
    QVERIFY(addEntry(diary.archive(), name, QStringLiteral("[09:00:00]"), QStringLiteral("B")).ok);
    // Written past the store, so no slot records it as new and the plan does not offer to remove
    // it.
    if (!byHand.isEmpty())
        writeBytes(diary.archive() + u'/' + byHand, "[12:00:00]\r\nC\r\n\r\n\r\n");

    const RestorePlan plan = planRestore(diary.folders(), QString(), slotNamed(slotOf(0)));
    QVERIFY(plan.failure.isEmpty());
    QCOMPARE(plan.removals.size(), removed ? 1 : 0);
    QCOMPARE(plan.staying, removed ? QStringList() : QStringList{name});
    QVERIFY(restore(diary.folders(), plan).ok);
    QCOMPARE(QFile::exists(diary.archive() + u'/' + name), !removed);
    if (removed)
        return;
    // The next new day the program makes takes a number no day file has.
    const Count count = countFiles(diary.archive());
    // With 002 kept there are three day files, so the number after the count is 004.
    const Target next = chooseTarget(diary.archive(), count.files, QStringLiteral("06.12.2026"));
    QCOMPARE(next.name, QStringLiteral("004. 06.12.2026"));
}

void tst_versions::restoreOfANameOutsideTheArchiveIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asOf");
    // From the archive this name leads up to lumidary.ini beside date, the settings file that must
    // not change. From the slot, one folder level deeper, it leads to date/lumidary.ini, where the
    // test plants a file that could be copied.
    QTest::newRow("../lumidary.ini") << "../../../lumidary.ini" << false;
    // The slot does hold a file of this name, but it is a record and not a version of a diary
    // file.
    QTest::newRow("a slot's own record") << ".new" << false;
    QTest::newRow("../lumidary.ini in a planted record") << "../../../lumidary.ini" << true;
}

void tst_versions::restoreOfANameOutsideTheArchiveIsRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, asOf);
    Diary diary;
    const QString settings = diary.path(QStringLiteral("lumidary.ini"));
    writeBytes(settings, "[web]\n");
    const QString slot = diary.versions() + u'/' + slotOf(0);
    QVERIFY(QDir().mkpath(slot));
    // What the name leads to from the slot, and a record naming it.
    writeBytes(QDir::cleanPath(slot + u'/' + name), "planted");
    // The record lists a name on a line of its own, and a restore as of the slot meets such names
    // without the caller having given them.
    if (asOf)
        writeBytes(slot + QStringLiteral("/.new"), name.toUtf8() + '\n');

    const RestorePlan plan
        = planRestore(diary.folders(), asOf ? QString() : name, slotNamed(slotOf(0)));
    QVERIFY(plan.steps.isEmpty());
    // A name from the record that is not plain must drop out altogether, not even turning up among
    // the days that stay.
    QVERIFY(plan.removals.isEmpty() && !plan.staying.contains(name));
    QVERIFY(restore(diary.folders(), plan).ok);
    QCOMPARE(readBytes(settings), QByteArray("[web]\n"));
    if (!asOf)
        QCOMPARE(plan.failure.kind, Failure::NotPlainName);
}

QTEST_GUILESS_MAIN(tst_versions)
#include "tst_versions.moc"
