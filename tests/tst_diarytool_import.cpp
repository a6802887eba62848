/*
 * Runs the console tool on diaries laid out for each case and compares the files it leaves, byte
 * for byte, with those expected. A typical case puts files into a ToolDiary, writes a JSON source
 * beside them with importFile, calls run, and reads the result back with files(). Sources come
 * from the tool's own JSON export or from the dayOne and jrnl builders. Several cases import the
 * same source twice, since a repeated import must add nothing. The interruption and locking cases
 * start QProcess directly, because they have to kill the tool or hold it up while it runs.
 */
#include "DiaryTool.h"

#include "diarytool/Replacements.h"
#include "store/CodePage.h"
#include "store/DiaryFolders.h"
#include "store/DiaryLock.h"
#include "store/Versions.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <optional>

using Files = ToolDiary::Files;

// The console tool's import, as the user runs it: back from its own export, in from Day One and
// jrnl, refused or replaced, tried first, interrupted, and beside another copy.
class tst_diarytool_import : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds rows by name: a slot runs once for each row its _data twin adds, so renaming
    // one of a pair without the other leaves the test without its rows.
    void exportThenImportGivesTheSameBytes_data();
    void exportThenImportGivesTheSameBytes();
    void otherDiariesEntriesGoIntoTheirLocalDays_data();
    void otherDiariesEntriesGoIntoTheirLocalDays();
    void newDaysFollowTheDiarysOwnPastAGap();
    void textTheDiaryCannotHoldIsRefusedOrReplaced_data();
    void textTheDiaryCannotHoldIsRefusedOrReplaced();
    void replacementsAreNearEquivalents_data();
    void replacementsAreNearEquivalents();
    void dryRunSaysWhatAndWritesNothing();
    void importKeepsTheVersionsARestoreTakesBack_data();
    void importKeepsTheVersionsARestoreTakesBack();
    void interruptedImportLeavesEveryFileWhole();
    void twoCopiesTakeTurns();
};

namespace {

// Expected text goes through the store's own encoder, so a comparison checks the layout of a file
// and which characters it holds, not the code page table itself.
QByteArray cp1251(const QString &text)
{
    return store::encode(text);
}

QByteArray json(const QJsonObject &root)
{
    return QJsonDocument(root).toJson();
}

// The creation time is an instant in UTC, and the zone alone decides which local day and hour the
// entry gets. Line breaks inside the text are plain LF, which the day file is expected to hold as
// CR LF.
QJsonObject dayOne(const QString &created, const QString &zone, const QString &text)
{
    return {{"creationDate", created}, {"timeZone", zone}, {"text", text}};
}

// Unlike a Day One entry, date and time are already local and carry no zone, and the text comes in
// two parts. The day file is expected to hold the title, then the body on the next line.
QJsonObject
jrnl(const QString &date, const QString &time, const QString &title, const QString &body)
{
    return {{"date", date}, {"time", time}, {"title", title}, {"body", body}, {"starred", false}};
}

// The file to import, written beside the diary.
QString importFile(const ToolDiary &diary, const QByteArray &bytes)
{
    const QString path = diary.folder() + QStringLiteral("/import.json");
    QFile file(path);
    // A short write counts as a failure just like a file that does not open; both give an empty
    // path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    // The file closes as this function returns, which flushes what was buffered, so the tool
    // started afterwards reads the whole source.
    return path;
}

// A day already in the diary: two entries, as the program writes them.
const QString dayInDiary = QStringLiteral("001. 14.01.2023");
QByteArray dayInDiaryBytes()
{
    // The later entry stands first. Each entry is its time in brackets, its text and an empty
    // line, and one more CR LF ends the file, which is why the last text is followed by three of
    // them and the first by two.
    return cp1251(QStringLiteral("[18:00:00]\r\nВечер\r\n\r\n[09:00:00]\r\nУтро\r\n\r\n\r\n"));
}

} // namespace

void tst_diarytool_import::exportThenImportGivesTheSameBytes_data()
{
    QTest::addColumn<Files>("files");
    // Covers an ordinary diary: a day with two entries, one of them of two lines, a day with a
    // single entry whose seconds are not zero, and the notepad.
    QTest::newRow("days as the program writes them")
        << Files{{"001. 02.04.2012",
                  cp1251("[12:30:00]\r\nВторая\r\n\r\n[10:00:00]\r\nПервая\r\nстрока\r\n\r\n\r\n")},
                 {"002. 03.04.2012", cp1251("[09:05:03]\r\nОдна\r\n\r\n\r\n")},
                 {"note", cp1251("Блокнот\r\n")}};
    // Here the line breaks inside the text are not the CR LF the program writes. They have to come
    // back as they were, so neither the export nor the import may tidy them.
    QTest::newRow("lone CR and lone LF") << Files{
        {"001. 02.04.2012", "[10:00:00]\r\none\rtwo\nthree\r\n\r\n\r\n"}, {"note", "a\rb\nc"}};
    // The bracketed time itself ends in CR CR LF here, so the day does not have the usual shape,
    // and still no CR may be dropped on the way.
    QTest::newRow("lines ending in CR CR LF") << Files{
        {"001. 02.04.2012", "[10:00:00]\r\r\nText\r\r\n\r\r\n"}, {"note", "line\r\r\nline\r\r\n"}};
    // The counter is an int on purpose: an unsigned char can't pass 0xff, and the loop would never
    // end.
    QByteArray high;
    for (int b = 0x80; b <= 0xff; ++b)
        high += char(b);
    // Windows-1251 gives no character to 0x98, so a trip through text alone could lose that byte;
    // the row demands that all 128 come back, in a day file and in the notepad.
    QTest::newRow("bytes 0x80 to 0xFF")
        << Files{{"001. 02.04.2012", "[10:00:00]\r\n" + high + "\r\n\r\n\r\n"}, {"note", high}};
    // A day rewritten by hand, without any time in brackets, can't be split into entries, and an
    // empty file has none to give; both must still arrive. The comparison takes in notes.txt as
    // well, though its name is not that of a day.
    QTest::newRow("a file that does not parse, an empty one, no note")
        << Files{{"001. 02.04.2012", cp1251("Переписано в Блокноте\r\nбез заголовков")},
                 {"002. 03.04.2012", ""},
                 {"003. 04.04.2012", "[10:00:00]\r\n\0NUL\r\n\r\n"},
                 {"notes.txt", "not a day file"}};
    // The loop makes "998. 01.01.2015" to "1001. 04.01.2015", the day of the month being the
    // number less 997. Compared as text, "1000." sorts before "998.", so names with four digits
    // show up code that relies on three or on the order of the strings.
    Files thousand;
    for (int day = 998; day <= 1001; ++day)
        thousand.insert(QStringLiteral("%1. 0%2.01.2015").arg(day).arg(day - 997),
                        "[10:00:00]\r\nx\r\n\r\n\r\n");
    QTest::newRow("day files past 999") << thousand;
}

// Exports one diary and imports the result into an empty one. Comparing the whole maps catches a
// missing file and an extra one as well as a changed byte.
void tst_diarytool_import::exportThenImportGivesTheSameBytes()
{
    QFETCH(Files, files);
    ToolDiary from;
    QVERIFY(from.put(files));
    // The raw bytes of the tool's output become the source, not its decoded text, so nothing in
    // the test can alter the JSON between the two runs.
    const ToolRun exported = from.run({QStringLiteral("export"), "--format", "json"});
    QCOMPARE(exported.exitCode, 0);

    ToolDiary into;
    const QString path = importFile(into, exported.out);
    const ToolRun imported = into.run({QStringLiteral("import"), path});
    QVERIFY2(imported.exitCode == 0, qUtf8Printable(imported.err));
    QCOMPARE(into.files(), files);

    // Once more into the same diary: everything is there already, and no byte changes.
    const ToolRun again = into.run({QStringLiteral("import"), path});
    QVERIFY2(again.exitCode == 0, qUtf8Printable(again.err));
    QVERIFY2(again.outText().startsWith(QStringLiteral("Нечего добавлять")), again.out.constData());
    QCOMPARE(into.files(), files);
}

void tst_diarytool_import::otherDiariesEntriesGoIntoTheirLocalDays_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<Files>("expected");

    // Listed out of order; the times are UTC, the days local.
    const QJsonArray dayOneEntries{
        // 03:00 UTC on the 16th is 22:00 of the 15th in New York.
        dayOne("2023-01-16T03:00:00Z", "America/New_York", "Поздно вечером"),
        // 22:30 UTC on the 15th is 01:30 of the 16th in Moscow.
        dayOne("2023-01-15T22:30:00Z", "Europe/Moscow", "После полуночи\nвторая строка"),
        // 15:00 in Moscow on a day the diary has: between its two entries.
        dayOne("2023-01-14T12:00:00Z", "Europe/Moscow", "Днём"),
        dayOne("2023-01-15T06:00:00Z", "Asia/Tokyo", "Токио"),
    };
    // Two entries from different zones meet in 15.01: 22:00 in New York and 06:00 UTC, which is
    // 15:00 in Tokyo. Each keeps its own local time, and the later one stands first. The new files
    // are numbered by date, 002 and then 003, though the source lists the 16th of UTC first.
    QTest::newRow("Day One")
        << json({{"metadata", QJsonObject{{"version", "1.0"}}}, {"entries", dayOneEntries}})
        << Files{{dayInDiary,
                  cp1251("[18:00:00]\r\nВечер\r\n\r\n[15:00:00]\r\nДнём\r\n\r\n"
                         "[09:00:00]\r\nУтро\r\n\r\n\r\n")},
                 {"002. 15.01.2023",
                  cp1251("[22:00:00]\r\nПоздно вечером\r\n\r\n[15:00:00]\r\nТокио\r\n\r\n\r\n")},
                 {"003. 16.01.2023",
                  cp1251("[01:30:00]\r\nПосле полуночи\r\nвторая строка\r\n\r\n\r\n")}};

    // The new day is 16.01 and gets 002 although 15.01 has no file: numbers count files, not
    // calendar days. In 14.01 the order becomes 21:00, 18:00, 12:00, 09:00, with the diary's own
    // entries in between. An empty body must leave no extra line after its title.
    const QJsonArray jrnlEntries{
        jrnl("2023-01-16", "08:15", "Новый день.", "Тело записи\nв две строки."),
        jrnl("2023-01-14", "21:00", "Ночью.", ""),
        jrnl("2023-01-14", "12:00", "Днём.", "Обед."),
    };
    QTest::newRow("jrnl")
        << json({{"tags", QJsonObject()}, {"entries", jrnlEntries}})
        << Files{{dayInDiary,
                  cp1251("[21:00:00]\r\nНочью.\r\n\r\n[18:00:00]\r\nВечер\r\n\r\n"
                         "[12:00:00]\r\nДнём.\r\nОбед.\r\n\r\n[09:00:00]\r\nУтро\r\n\r\n\r\n")},
                 {"002. 16.01.2023",
                  cp1251("[08:15:00]\r\nНовый день.\r\nТело записи\r\nв две строки.\r\n\r\n\r\n")}};
}

// Starts from a diary that has 14.01 already, so one source tests both merging into a day and
// making new ones. The second run compares files, not messages: an entry added twice would show up
// as changed bytes.
void tst_diarytool_import::otherDiariesEntriesGoIntoTheirLocalDays()
{
    QFETCH(QByteArray, source);
    QFETCH(Files, expected);
    ToolDiary diary;
    QVERIFY(diary.put({{dayInDiary, dayInDiaryBytes()}}));
    const QString path = importFile(diary, source);
    const ToolRun run = diary.run({QStringLiteral("import"), path});
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    QCOMPARE(diary.files(), expected);
    // What is there already is not added twice.
    const ToolRun again = diary.run({QStringLiteral("import"), path});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(diary.files(), expected);
}

void tst_diarytool_import::newDaysFollowTheDiarysOwnPastAGap()
{
    // Day file 002 was removed: the count is 2, and 003 is taken.
    ToolDiary diary;
    // Counting files would give the new day 2 + 1 = 003, which 12.01 has.
    const Files own{{"001. 10.01.2023", "[10:00:00]\r\none\r\n\r\n\r\n"},
                    {"003. 12.01.2023", "[10:00:00]\r\nthree\r\n\r\n\r\n"}};
    QVERIFY(diary.put(own));
    const QJsonArray entries{dayOne("2023-01-13T10:00:00Z", "UTC", "four")};
    const ToolRun run
        = diary.run({QStringLiteral("import"), importFile(diary, json({{"entries", entries}}))});
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    // The new day takes the number after the highest, 004. The gap at 002 stays open, and the two
    // old files keep their names and bytes.
    Files expected = own;
    expected.insert("004. 13.01.2023", "[10:00:00]\r\nfour\r\n\r\n\r\n");
    QCOMPARE(diary.files(), expected);
}

void tst_diarytool_import::textTheDiaryCannotHoldIsRefusedOrReplaced_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QStringList>("refused"); // each as the listing says it
    QTest::addColumn<QByteArray>("entry");    // what the day file holds when written

    // A refusal names the entry by its local time and day: 22:30 UTC on the 15th is 01:30 on the
    // 16th in Moscow, the zone the test gives this entry.
    const QString place = QStringLiteral("запись [01:30:00] от 16.01.2023");
    // The arrow stands in the text twice and is listed once. The emoji lies beyond U+FFFF and
    // takes two UTF-16 units, yet it must be reported as one character with one code.
    QTest::newRow("refused, each character once with its code")
        << QStringLiteral("a → b → c 😀") << false
        << QStringList{"«→» (U+2192): " + place, "«😀» (U+1F600): " + place} << QByteArray();
    // One character may become several, as the arrow and the half do, so the entry can grow longer
    // than its source.
    QTest::newRow("replaced from the table")
        << QStringLiteral("a → b; 5‑7; café; ½") << true << QStringList()
        << QByteArray("a -> b; 5-7; cafe; 1/2");
    // The arrow has a replacement and so is missing from the list; one character without any is
    // enough to refuse the whole import.
    QTest::newRow("replaced, and what has no equivalent still refused")
        << QStringLiteral("a → b 😀 中") << true
        << QStringList{"«😀» (U+1F600): " + place, "«中» (U+4E2D): " + place} << QByteArray();
    // The letter и followed by the combining breve U+0306 is the same as й, which the code page
    // has. Checking before composing would refuse the breve, so this row passes without --replace.
    QTest::newRow("letters composed first fit as they are")
        << QStringLiteral("и\u0306од") << false << QStringList() << cp1251("йод");
}

// Both outcomes share one body: a row with a non-empty refused list expects exit code 1 and an
// untouched diary, the others expect the day file to hold the entry's bytes.
void tst_diarytool_import::textTheDiaryCannotHoldIsRefusedOrReplaced()
{
    QFETCH(QString, text);
    QFETCH(bool, replace);
    QFETCH(QStringList, refused);
    QFETCH(QByteArray, entry);
    ToolDiary diary;
    QVERIFY(diary.put({{dayInDiary, dayInDiaryBytes()}}));
    const Files before = diary.files();
    // A second entry that fits: a refusal writes nothing, not even it.
    const QJsonArray entries{dayOne("2023-01-15T22:30:00Z", "Europe/Moscow", text),
                             dayOne("2023-01-14T12:00:00Z", "Europe/Moscow", "Днём")};
    const QString path = importFile(diary, json({{"entries", entries}}));
    QStringList arguments{QStringLiteral("import"), path};
    if (replace)
        arguments << QStringLiteral("--replace");
    const ToolRun run = diary.run(arguments);
    if (!refused.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        for (const QString &line : refused)
            QVERIFY2(run.err.contains(line), qUtf8Printable(run.err));
        // Each listed character brings one "(U+", so the count shows that none is repeated and
        // none is listed beyond those the row names.
        QVERIFY2(run.err.count(QStringLiteral("(U+")) == refused.size(), qUtf8Printable(run.err));
        QVERIFY2(run.err.startsWith(QStringLiteral("Ничего не записано")), qUtf8Printable(run.err));
        QCOMPARE(diary.files(), before);
        return;
    }
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    QCOMPARE(diary.files().value("002. 16.01.2023"), "[01:30:00]\r\n" + entry + "\r\n\r\n\r\n");
}

void tst_diarytool_import::replacementsAreNearEquivalents_data()
{
    // Held as a whole code point, since 0x1F600 does not fit in the 16 bits of a QChar.
    QTest::addColumn<uint>("character");
    QTest::addColumn<QString>("replacement"); // null: none
    QTest::newRow("non-breaking hyphen") << 0x2011u << QStringLiteral("-");
    QTest::newRow("arrow") << 0x2192u << QStringLiteral("->");
    // An empty replacement means the character is simply dropped, which is not the same as having
    // no replacement, written below as a null QString.
    QTest::newRow("zero width space") << 0x200Bu << QStringLiteral("");
    QTest::newRow("letter with a mark") << 0x00E9u << QStringLiteral("e");
    QTest::newRow("thin space") << 0x2009u << QStringLiteral(" ");
    QTest::newRow("superscript two") << 0x00B2u << QStringLiteral("2");
    QTest::newRow("emoji") << 0x1F600u << QString();
    QTest::newRow("Chinese") << 0x4E2Du << QString();
    QTest::newRow("Greek") << 0x03A9u << QString();
}

void tst_diarytool_import::replacementsAreNearEquivalents()
{
    QFETCH(uint, character);
    QFETCH(QString, replacement);
    const std::optional<QString> found = diarytool::replacementFor(char32_t(character));
    // isNull and not isEmpty: the zero width space has a replacement that is empty, and isEmpty
    // would take it for none.
    QCOMPARE(found.has_value(), !replacement.isNull());
    if (found) {
        QCOMPARE(*found, replacement);
        // A replacement has to fit the code page itself, or --replace would put one character the
        // diary can't hold in the place of another.
        QVERIFY(store::fitsCodePage(*found));
    }
}

// One entry goes into a day the diary has and one into a new day, so the report must show both
// forms, the second with the number the file would get. The files are compared afterwards, since
// the wording alone proves nothing about the disk.
void tst_diarytool_import::dryRunSaysWhatAndWritesNothing()
{
    ToolDiary diary;
    QVERIFY(diary.put({{dayInDiary, dayInDiaryBytes()}}));
    const Files before = diary.files();
    const QJsonArray entries{dayOne("2023-01-14T12:00:00Z", "Europe/Moscow", "Днём"),
                             dayOne("2023-01-15T22:30:00Z", "Europe/Moscow", "Ночью")};
    const QString path = importFile(diary, json({{"entries", entries}}));
    const ToolRun run = diary.run({QStringLiteral("import"), path, "--dry-run"});
    QCOMPARE(run.exitCode, 0);
    const QString said = run.outText();
    QVERIFY2(said.contains(QStringLiteral("ничего не записано")), qUtf8Printable(said));
    QVERIFY2(said.contains(QStringLiteral("в файл «001. 14.01.2023» — записей: 1")),
             qUtf8Printable(said));
    QVERIFY2(said.contains(QStringLiteral("новый файл «002. 16.01.2023» — записей: 1")),
             qUtf8Printable(said));
    QCOMPARE(diary.files(), before);
}

void tst_diarytool_import::importKeepsTheVersionsARestoreTakesBack_data()
{
    QTest::addColumn<bool>("ownNote");
    QTest::newRow("a diary with its notepad") << true;
    QTest::newRow("a diary without one") << false;
}

// Follows one diary through import, restore and the undoing of that restore, comparing all its
// files at each stage. The source touches a day the diary has, adds a new day and brings a
// notepad.
void tst_diarytool_import::importKeepsTheVersionsARestoreTakesBack()
{
    QFETCH(bool, ownNote);
    ToolDiary from;
    QVERIFY(from.put({{dayInDiary, cp1251("[12:00:00]\r\nДнём\r\n\r\n\r\n")},
                      {"002. 15.01.2023", cp1251("[08:00:00]\r\nНовый\r\n\r\n\r\n")},
                      {"note", cp1251("Чужой блокнот\r\n")}}));
    const ToolRun exported = from.run({QStringLiteral("export"), "--format", "json"});
    QCOMPARE(exported.exitCode, 0);

    ToolDiary diary;
    Files own{{dayInDiary, dayInDiaryBytes()}};
    if (ownNote)
        own.insert("note", cp1251("Свой блокнот\r\n"));
    QVERIFY(diary.put(own));
    const ToolRun run = diary.run({QStringLiteral("import"), importFile(diary, exported.out)});
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    const Files imported = diary.files();
    QVERIFY(imported.value(dayInDiary).contains(cp1251("Днём")));
    // The diary's own notepad comes first, then an empty line, then the imported one. Without one
    // of its own the diary takes the imported text as it is.
    QCOMPARE(imported.value("note"),
             cp1251(ownNote ? "Свой блокнот\r\n\r\nЧужой блокнот\r\n" : "Чужой блокнот\r\n"));

    // What each changed file held before the import is kept as the day's version.
    const store::DiaryFolders folders(diary.folder());
    const store::VersionList versions = store::listVersions(folders);
    QVERIFY(versions.failure.isEmpty());
    QVERIFY(versions.missed.isEmpty());
    // A version exists where there was something to keep. 002. 15.01.2023 is new and has none, and
    // neither does the notepad when the import created it.
    QStringList kept;
    for (const store::KeptVersion &version : versions.kept)
        kept << version.file;
    kept.sort();
    QCOMPARE(kept, ownNote ? (QStringList{dayInDiary, "note"}) : QStringList{dayInDiary});

    // A restore as of the moment before the import: every file as it was, the day file the
    // import made taken away, once the question listed it.
    const QString today = store::Slot{store::versionDay(), 1}.name();
    const ToolRun restored
        = diary.run({QStringLiteral("restore"), QStringLiteral("--as-of"), today}, "да\n");
    QVERIFY2(restored.exitCode == 0, qUtf8Printable(restored.err));
    const QString asked = restored.outText();
    QVERIFY2(asked.contains(QStringLiteral("Будут удалены")) && asked.contains("002. 15.01.2023"),
             qUtf8Printable(asked));
    // Equality with own also means that a notepad the import created is gone again, not just the
    // new day file.
    QCOMPARE(diary.files(), own);

    // Undone, as the tool says: every file as the import left it.
    const QString undo = asked.section(QStringLiteral("--as-of "), 1).trimmed();
    QVERIFY2(store::slotNamed(undo).isValid(), qUtf8Printable(asked));
    const ToolRun undone = diary.run(
        {QStringLiteral("restore"), QStringLiteral("--as-of"), undo, QStringLiteral("--yes")});
    QVERIFY2(undone.exitCode == 0, qUtf8Printable(undone.err));
    QCOMPARE(diary.files(), imported);
}

void tst_diarytool_import::interruptedImportLeavesEveryFileWhole()
{
    // Enough days that a kill falls among the writes: 150 new days, and 30 the diary has.
    Files original;
    // Padding gives "007. 07.01.2020" for day 7. The 4000 letters take a byte each in the code
    // page, so a file cut short by the kill would differ plainly from both whole forms.
    for (int day = 1; day <= 30; ++day)
        original.insert(
            QStringLiteral("%1. %2.01.2020")
                .arg(day, 3, 10, QLatin1Char('0'))
                .arg(day, 2, 10, QLatin1Char('0')),
            cp1251(QStringLiteral("[12:00:00]\r\n%1\r\n\r\n\r\n").arg(QString(4000, u'ж'))));
    QJsonArray entries;
    const QDate first(2020, 1, 1);
    // The days run on from 1 January 2020: the first 30 entries go into files the diary has, at
    // 06:00 below the 12:00 entry, and the other 150 make new files, 180 in all.
    for (int day = 0; day < 180; ++day)
        entries.append(dayOne(first.addDays(day).toString(Qt::ISODate) + "T06:00:00Z",
                              "UTC",
                              QStringLiteral("Запись %1").arg(day)));
    const QByteArray source = json({{"entries", entries}});

    // The whole import, once, for what each file holds after it and how long it takes.
    ToolDiary whole;
    QVERIFY(whole.put(original));
    QElapsedTimer clock;
    clock.start();
    const ToolRun run = whole.run({QStringLiteral("import"), importFile(whole, source)});
    // Measured on the same source, this sets the range from which the moments of the kills are
    // drawn.
    const qint64 took = clock.elapsed();
    QVERIFY2(run.exitCode == 0, qUtf8Printable(run.err));
    Files complete = whole.files();
    complete.remove("note");
    QCOMPARE(complete.size(), 180);

    // The seed is drawn once and printed, in a failure and at the end, so that the same delays can
    // be tried again.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int partial = 0;
    for (int round = 0; round < 12; ++round) {
        ToolDiary diary;
        QVERIFY(diary.put(original));
        const QString path = importFile(diary, source);
        QProcess tool;
        tool.start(QStringLiteral(LUMIDARY_DIARY),
                   {QStringLiteral("import"), path, "--folder", diary.folder()});
        QVERIFY(tool.waitForStarted());
        // bounded leaves out its upper limit: with an import of 200 ms the delay is 0 to 219 ms.
        // Kills before the first write and after the last one are thus possible too, and have to
        // leave whole files as well.
        const int delay = int(random.bounded(quint32(took + 20)));
        QThread::msleep(ulong(delay));
        tool.kill();
        // The process must be gone before the folder is read, or a file could still change between
        // listing and comparing.
        tool.waitForFinished(10000);

        // Each file is as it was or as the import leaves it, never a part; nothing else is
        // listed (what a killed save stages is hidden and swept at the next start).
        const Files left = diary.files();
        int done = 0;
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            if (it.key().startsWith(u'.'))
                continue;
            const bool old = original.value(it.key()) == it.value();
            const bool now = complete.value(it.key()) == it.value();
            QVERIFY2(old || now,
                     qPrintable(QStringLiteral("seed %1, kill after %2 ms: %3 is neither")
                                    .arg(seed)
                                    .arg(delay)
                                    .arg(it.key())));
            done += !old;
        }
        // Counts the rounds where the kill left some files done but not all 180. It is reported
        // and not checked, because where a kill falls depends on the machine.
        partial += done > 0 && done < 180;
        // Run again, the import finishes what the kill stopped.
        const ToolRun again = diary.run({QStringLiteral("import"), path});
        QVERIFY2(again.exitCode == 0, qUtf8Printable(again.err));
        Files after = diary.files();
        after.remove("note");
        // erase returns the next position, so the loop moves on by hand; stepping past an erased
        // element would not be valid.
        for (auto it = after.begin(); it != after.end();) {
            if (it.key().startsWith(u'.'))
                it = after.erase(it);
            else
                ++it;
        }
        QCOMPARE(after, complete);
    }
    qInfo("seed %u: the import took %lld ms; %d of 12 kills fell among its writes",
          seed,
          took,
          partial);
}

// Starts two processes on one diary while the test holds its lock, then lets go and checks the
// merged result. Either may go first, so the checks must not depend on the order.
void tst_diarytool_import::twoCopiesTakeTurns()
{
    ToolDiary diary;
    QVERIFY(diary.put({{dayInDiary, dayInDiaryBytes()}}));
    // Two imports at once, each adding days the other adds too.
    const QJsonArray a{dayOne("2023-01-15T08:00:00Z", "UTC", "A 15"),
                       dayOne("2023-01-16T08:00:00Z", "UTC", "A 16")};
    const QJsonArray b{jrnl("2023-01-16", "10:00", "B 16.", ""),
                       jrnl("2023-01-17", "10:00", "B 17.", "")};
    const QString pathA = diary.folder() + "/a.json";
    const QString pathB = diary.folder() + "/b.json";
    // Each source gets a name of its own; importFile would write both to the same import.json.
    for (const auto &[path, list] : {std::pair{pathA, a}, std::pair{pathB, b}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json({{"entries", list}}));
    }
    // A save of the program holds the lock meanwhile: neither writes before it is done.
    store::DiaryLock lock(diary.notes());
    // Taken before either process starts, otherwise one of them could finish its import first.
    QVERIFY(lock.takeIfFree());
    QProcess first;
    QProcess second;
    first.start(QStringLiteral(LUMIDARY_DIARY), {"import", pathA, "--folder", diary.folder()});
    second.start(QStringLiteral(LUMIDARY_DIARY), {"import", pathB, "--folder", diary.folder()});
    QVERIFY(first.waitForStarted() && second.waitForStarted());
    // Still running after 800 ms means the first copy is waiting, and the single file checked next
    // shows that the second has not written either.
    QVERIFY(!first.waitForFinished(800));
    QCOMPARE(diary.files().size(), 1);
    lock.release();
    QVERIFY(first.waitForFinished(30000) && second.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);
    const Files files = diary.files();
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.value(dayInDiary), dayInDiaryBytes());
    // Whichever went first, each day has one file and every entry.
    QStringList names = files.keys();
    QCOMPARE(names.first(), dayInDiary);
    QStringList dates;
    // Drops the number, as in "002. 15.01.2023", because it depends on who went first: if A does,
    // 15.01 is 002 and 17.01 is 004; if B does, 16.01 is 002 and 15.01 is 004.
    for (const QString &name : names.mid(1))
        dates << name.mid(5);
    dates.sort();
    QCOMPARE(dates, (QStringList{"15.01.2023", "16.01.2023", "17.01.2023"}));
    for (const QString &name : names.mid(1)) {
        const QByteArray &bytes = files.value(name);
        // This is the day both sources add to. The later time stands first whichever import made
        // the file, so one form is right for both orders.
        if (name.endsWith("16.01.2023"))
            QCOMPARE(bytes,
                     QByteArray("[10:00:00]\r\nB 16.\r\n\r\n[08:00:00]\r\nA 16\r\n\r\n\r\n"));
        else
            QVERIFY2(bytes == "[08:00:00]\r\nA 15\r\n\r\n\r\n"
                         || bytes == "[10:00:00]\r\nB 17.\r\n\r\n\r\n",
                     bytes.constData());
    }
}

// The guiless main makes a QCoreApplication, so the test runs without a display. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_diarytool_import)
#include "tst_diarytool_import.moc"
