/*
 * Runs the console tool as a separate program on a small diary in a temporary folder and judges it
 * by its exit code, its output and the files it leaves. The Diary helper lays out current files
 * and dated version folders and adds the folder argument to each run. Most tests restore something
 * and compare bytes; several then read the name of the slot that holds the replaced state from the
 * output and restore again from it, to show that the first restore can be undone. The last test
 * holds the diary's lock while the tool runs.
 */
#include "DiaryTool.h"
#include "FileBytes.h"
#include "store/DiaryLock.h"
#include "store/Versions.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString dayName = QStringLiteral("001. 01.12.2026");

// A diary whose day file and note have versions of two earlier days, as saves on those days
// would have left them.
class Diary
{
public:
    // Each state has a text of its own, so a comparison tells at once which one a file holds. The
    // day file has versions in both slots, but the note only in 2026-12-01: its state as of that
    // day differs from its current one, and 2026-12-02 lists the day file alone.
    Diary()
    {
        QDir().mkpath(path(QStringLiteral("date/notes/archive")));
        put(QStringLiteral("2026-12-01/") + dayName, "first\r\n");
        put(QStringLiteral("2026-12-01/note"), "note first\r\n");
        put(QStringLiteral("2026-12-02/") + dayName, "second\r\n");
        writeBytes(dayFile(), "now\r\n");
        writeBytes(note(), "note now\r\n");
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString dayFile() const { return path(QStringLiteral("date/notes/archive/") + dayName); }
    QString note() const { return path(QStringLiteral("date/notes/note")); }
    QString version(const QString &relative) const
    {
        return path(QStringLiteral("date/notes/versions/") + relative);
    }
    // Creates the slot folder first, so a test can add a version for a new day in one call.
    void put(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(version(relative)).path());
        writeBytes(version(relative), bytes);
    }
    // The folder goes last, after the command and its own arguments. With the default input the
    // tool gets no answer to a question, so a restore run this way needs --yes.
    ToolRun run(QStringList arguments, const QByteArray &input = {}) const
    {
        arguments << QStringLiteral("--folder") << m_dir.path();
        return runTool(arguments, input);
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

// lumidary-diary's versions and restore, as the user runs them.
class tst_versions_tool : public QObject
{
    Q_OBJECT

private slots:
    void versionsListsTheNewestFirstWithSizes();
    void restorePutsBackOneFile_data();
    void restorePutsBackOneFile();
    void restoreAsOfADayPutsBackEveryFileAndCanBeUndone();
    void restoreAsksFirst_data();
    void restoreAsksFirst();
    void versionThatIsALinkOrAFolderIsRefused_data();
    void versionThatIsALinkOrAFolderIsRefused();
    void restoreTakesAwayADayThatWasNotThere_data();
    void restoreTakesAwayADayThatWasNotThere();
    void restoreWaitsForAnotherCopysLock();
};

void tst_versions_tool::versionsListsTheNewestFirstWithSizes()
{
    Diary diary;
    const ToolRun all = diary.run({QStringLiteral("versions")});
    QCOMPARE(all.exitCode, 0);
    const QStringList lines = all.outText().split(u'\n', Qt::SkipEmptyParts);
    // Two versions of the day file and one of the note make three lines. The newest is "second"
    // with its line break, 6 + 2 = 8 bytes, which is the size looked for in the first line.
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QStringLiteral("2026-12-02")) && lines[0].contains(dayName)
                 && lines[0].contains(QStringLiteral(" 8 байт")),
             qUtf8Printable(lines[0]));
    QVERIFY2(lines[2].startsWith(QStringLiteral("2026-12-01")) && lines[2].endsWith(u"note"),
             qUtf8Printable(lines[2]));
    const ToolRun note = diary.run({QStringLiteral("versions"), QStringLiteral("note")});
    // Naming a file narrows the list to that file, and the note has a single version.
    QCOMPARE(note.outText().count(u'\n'), 1);
}

void tst_versions_tool::restorePutsBackOneFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("restored");
    QTest::newRow("a day file, from its day") << dayName << "2026-12-01" << QByteArray("first\r\n");
    // No slot exists for 2026-11-20. The file did not change between that day and the next slot,
    // so the version in 2026-12-01 is what it held then.
    QTest::newRow("a day file, from a day it was not changed on: the next version")
        << dayName << "2026-11-20" << QByteArray("first\r\n");
    QTest::newRow("the note") << "note"
                              << "2026-12-01" << QByteArray("note first\r\n");
}

void tst_versions_tool::restorePutsBackOneFile()
{
    QFETCH(QString, file);
    QFETCH(QString, from);
    QFETCH(QByteArray, restored);
    Diary diary;
    const QString path = file == QLatin1String("note") ? diary.note() : diary.dayFile();
    // Read before the run, because the restore overwrites the file and this text must turn up in
    // the new slot.
    const QByteArray before = readBytes(path);
    const ToolRun run = diary.run(
        {QStringLiteral("restore"), file, QStringLiteral("--from"), from, QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    QCOMPARE(readBytes(path), restored);
    // What it replaced is kept, and named.
    QVERIFY2(run.outText().contains(QStringLiteral("--as-of ")), run.out.constData());
    // The two prepared slots and the one made by the restore give three. Slot names begin with an
    // ISO date, so sorting by name also sorts by day and last() is the latest.
    const QStringList versions
        = QDir(diary.version(QString())).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(versions.size(), 3);
    QCOMPARE(readBytes(diary.version(versions.last() + u'/' + file)), before);
}

void tst_versions_tool::restoreAsOfADayPutsBackEveryFileAndCanBeUndone()
{
    Diary diary;
    const ToolRun run = diary.run({QStringLiteral("restore"),
                                   QStringLiteral("--as-of"),
                                   QStringLiteral("2026-12-01"),
                                   QStringLiteral("--yes")});
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("first\r\n"));
    QCOMPARE(readBytes(diary.note()), QByteArray("note first\r\n"));

    // Takes everything after the first "--as-of " to the end of the output, so the slot name has
    // to be the last thing the tool prints. It is checked as a valid slot name before it is passed
    // back as an argument.
    const QString undo = run.outText().section(QStringLiteral("--as-of "), 1).trimmed();
    QVERIFY2(store::slotNamed(undo).isValid(), run.out.constData());
    const ToolRun undone = diary.run(
        {QStringLiteral("restore"), QStringLiteral("--as-of"), undo, QStringLiteral("--yes")});
    QVERIFY2(undone.exitCode == 0, qUtf8Printable(undone.err));
    // The slot named by the first run holds the state from before it, so restoring as of that slot
    // brings back both files.
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("now\r\n"));
    QCOMPARE(readBytes(diary.note()), QByteArray("note now\r\n"));
    // Undone twice on one day, each state kept in a slot of its own: nothing kept is lost.
    QVERIFY(QFileInfo::exists(diary.version(undo + QStringLiteral(".2"))));
    QCOMPARE(readBytes(diary.version(undo + QStringLiteral(".2/note"))),
             QByteArray("note first\r\n"));
}

void tst_versions_tool::restoreAsksFirst_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("restored");
    QTest::newRow("да") << QByteArray("да\n") << true;
    QTest::newRow("нет") << QByteArray("нет\n") << false;
    QTest::newRow("Enter alone") << QByteArray("\n") << false;
    // Input that ends without a line must count as a refusal, just as a bare Enter does.
    QTest::newRow("no answer at all") << QByteArray() << false;
}

void tst_versions_tool::restoreAsksFirst()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, restored);
    Diary diary;
    const ToolRun run = diary.run({QStringLiteral("restore"),
                                   dayName,
                                   QStringLiteral("--from"),
                                   QStringLiteral("2026-12-02")},
                                  answer);
    // A refused restore ends with exit code 1, so a script can tell it from one that was carried
    // out.
    QCOMPARE(run.exitCode, restored ? 0 : 1);
    QCOMPARE(readBytes(diary.dayFile()), restored ? QByteArray("second\r\n") : "now\r\n");
    // After a refusal there must be no slot for today either: the current file is copied aside
    // only once the user has agreed.
    if (!restored)
        QVERIFY(!QFileInfo::exists(diary.version(QDate::currentDate().toString(Qt::ISODate))));
}

void tst_versions_tool::versionThatIsALinkOrAFolderIsRefused_data()
{
    QTest::addColumn<bool>("link");
#ifdef Q_OS_UNIX
    QTest::newRow("a link") << true;
#endif
    QTest::newRow("a folder") << false;
}

void tst_versions_tool::versionThatIsALinkOrAFolderIsRefused()
{
    QFETCH(bool, link);
    Diary diary;
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(QStringLiteral("secret")), "not the diary's");
    // The slot is older than the prepared ones, so --from 2026-11-30 meets this entry first. The
    // tool has to stop there with an error and not pass on to the good version in 2026-12-01.
    const QString version = diary.version(QStringLiteral("2026-11-30/") + dayName);
    QVERIFY(QDir().mkpath(QFileInfo(version).path()));
    if (link)
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("secret")), version));
    else
        QVERIFY(QDir().mkpath(version));
    const ToolRun run = diary.run({QStringLiteral("restore"),
                                   dayName,
                                   QStringLiteral("--from"),
                                   QStringLiteral("2026-11-30"),
                                   QStringLiteral("--yes")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("не обычный файл")), qUtf8Printable(run.err));
    // Neither the text behind the link nor a later version may have reached the day file.
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("now\r\n"));
}

void tst_versions_tool::restoreTakesAwayADayThatWasNotThere_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("byHand");
    QTest::addColumn<bool>("removed");
    // Both ways of restoring are covered: one named file with --from, and the whole diary with
    // --as-of.
    const QStringList oneFile{QStringLiteral("002. 02.12.2026"), "--from", "2026-12-02"};
    const QStringList asOf{QStringLiteral("--as-of"), "2026-12-02"};
    QTest::newRow("that day file, from the day it was made") << oneFile << QString() << true;
    QTest::newRow("the whole diary, as of the day it was made") << asOf << QString() << true;
    // Day 003 is not listed as new in any slot, so it counts as having been there. Removing 002
    // would leave a gap below it, and so 002 is kept.
    QTest::newRow("below a day put there by hand: it stays")
        << asOf << QStringLiteral("003. 03.12.2026") << false;
}

void tst_versions_tool::restoreTakesAwayADayThatWasNotThere()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, byHand);
    QFETCH(bool, removed);
    Diary diary;
    // Made on 2026-12-02, as a save that day lists it.
    const QString second = diary.path(QStringLiteral("date/notes/archive/002. 02.12.2026"));
    writeBytes(second, "[09:00:00]\r\nB\r\n\r\n\r\n");
    // The .new file in a slot lists, one name to a line, the files first made on that day. It is
    // how a restore learns that 002 did not exist before, as there is no older version of it to
    // put back.
    writeBytes(diary.version(QStringLiteral("2026-12-02/.new")), "002. 02.12.2026\n");
    if (!byHand.isEmpty())
        writeBytes(diary.path(QStringLiteral("date/notes/archive/") + byHand), "C\r\n");

    // No --yes here: the answer comes through the input, so the announcement of what will be
    // removed is printed and can be checked below.
    const ToolRun run = diary.run(QStringList{QStringLiteral("restore")} + arguments, "да\n");
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    QCOMPARE(QFileInfo::exists(second), !removed);
    // When the file stays, the tool has to say so, and there is no removal to undo, so the row
    // ends here.
    if (!removed) {
        QVERIFY2(run.outText().contains(QStringLiteral("002. 02.12.2026 тогда ещё не было, но он "
                                                       "остаётся")),
                 run.out.constData());
        return;
    }
    QVERIFY2(run.outText().contains(QStringLiteral("Будут удалены"))
                 && run.outText().contains(QStringLiteral("Удалено файлов: 1.")),
             run.out.constData());
    const QString undo = run.outText().section(QStringLiteral("--as-of "), 1).trimmed();
    const ToolRun undone = diary.run(
        {QStringLiteral("restore"), QStringLiteral("--as-of"), undo, QStringLiteral("--yes")});
    QVERIFY2(undone.exitCode == 0, qUtf8Printable(undone.err));
    // The removed file was kept in the new slot before it was deleted, so the undo brings it back
    // byte for byte.
    QCOMPARE(readBytes(second), QByteArray("[09:00:00]\r\nB\r\n\r\n\r\n"));
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("now\r\n"));
}

void tst_versions_tool::restoreWaitsForAnotherCopysLock()
{
    Diary diary;
    // Started directly and not through run(), which hands back a finished result: this test has to
    // look at the diary while the tool is still waiting.
    QProcess tool;
    {
        // The lock lives only in this block. Its end releases the lock, and only then can the tool
        // go on, so the checks that it finishes must stay outside.
        store::DiaryLock lock(diary.path(QStringLiteral("date/notes")));
        QVERIFY(lock.takeIfFree());
        tool.start(QStringLiteral(LUMIDARY_DIARY),
                   {QStringLiteral("restore"),
                    dayName,
                    QStringLiteral("--from"),
                    QStringLiteral("2026-12-01"),
                    QStringLiteral("--yes"),
                    QStringLiteral("--folder"),
                    diary.path(QString())});
        QVERIFY(tool.waitForStarted());
        // Long enough for the tool to have written, had it not waited.
        QVERIFY(!tool.waitForFinished(1500));
        QCOMPARE(readBytes(diary.dayFile()), QByteArray("now\r\n"));
    }
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitCode(), 0);
    QCOMPARE(readBytes(diary.dayFile()), QByteArray("first\r\n"));
}

QTEST_GUILESS_MAIN(tst_versions_tool)
#include "tst_versions_tool.moc"
