/*
 * Checks the text search at two levels: matching inside one string, and the walk over a folder of
 * day files. Each test slot runs once for each row that its _data twin adds, reading the columns
 * back by name with QFETCH. The matching test folds both text and query with searchForm before
 * calling findFirst and findLast. The walk test builds real files in a temporary folder and
 * compares the index found and the number of files passed over.
 */
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Files.h"
#include "store/Search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Finding a text in the day files: the matching rules, and the walk through the files.
class tst_search : public QObject
{
    Q_OBJECT

private slots:
    void textMatches_data();
    void textMatches();
    void filesAreSearchedInTurn_data();
    void filesAreSearchedInTurn();
};

void tst_search::textMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("what");
    QTest::addColumn<qsizetype>("first");
    QTest::addColumn<qsizetype>("last");
    QTest::newRow("capitals") << "Поездка в ТВЕРЬ"
                              << "тВерь" << qsizetype(10) << qsizetype(10);
    QTest::newRow("Latin capitals") << "Hello, World"
                                    << "WORLD" << qsizetype(7) << qsizetype(7);
    // The pair of rows checks both directions: ё in the text is found by е, and е in the text is
    // found by ё.
    QTest::newRow("е finds Ё") << "Ёлка и ёжик"
                               << "елка" << qsizetype(0) << qsizetype(0);
    QTest::newRow("ё finds е") << "ежик"
                               << "Ёжик" << qsizetype(0) << qsizetype(0);
    // The first match starts at 0; "тверь и " takes eight characters, so the last starts at 8.
    QTest::newRow("first and last of several") << "тверь и ТВЕРЬ"
                                               << "тверь" << qsizetype(0) << qsizetype(8);
    // The text has "\r\n" between the two words, so a query with a space there must not match.
    QTest::newRow("a space where a line breaks")
        << "Поехали в Тверь\r\nМосква"
        << "Тверь Москва" << qsizetype(-1) << qsizetype(-1);
    QTest::newRow("nothing where a line breaks") << "Тверь\r\nМосква"
                                                 << "тверьмосква" << qsizetype(-1) << qsizetype(-1);
    QTest::newRow("the line break itself") << "Тверь\r\nМосква"
                                           << "Тверь\r\nМосква" << qsizetype(-1) << qsizetype(-1);
    // Five letters and the two characters of the line break come first, so the match starts at 7.
    QTest::newRow("on the next line") << "Тверь\r\nМосква"
                                      << "москва" << qsizetype(7) << qsizetype(7);
    QTest::newRow("not there") << "Москва"
                               << "Тверь" << qsizetype(-1) << qsizetype(-1);
    QTest::newRow("nothing asked") << "Москва"
                                   << "" << qsizetype(-1) << qsizetype(-1);
}

void tst_search::textMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, what);
    QFETCH(qsizetype, first);
    QFETCH(qsizetype, last);
    const QString folded = store::searchForm(text);
    // Folding must keep the length, because positions found in the folded text are used as
    // positions in the original.
    QCOMPARE(folded.size(), text.size());
    const QString wanted = store::searchForm(what);
    QCOMPARE(store::findFirst(folded, wanted), first);
    // The third argument is the end that a match may not pass; the full size lets the whole text
    // count.
    QCOMPARE(store::findLast(folded, wanted, folded.size()), last);
    if (first >= 0) {
        // A match lies wholly after its start, or wholly before its end.
        QCOMPARE(store::findFirst(folded, wanted, first + 1), last > first ? last : -1);
        // One character short of the last match's end, that match no longer fits. For "тверь и
        // ТВЕРЬ" the limit is 8 + 5 - 1 = 12, so the match at 0 is returned.
        QCOMPARE(store::findLast(folded, wanted, last + wanted.size() - 1),
                 last > first ? first : -1);
    }
}

void tst_search::filesAreSearchedInTurn_data()
{
    // Oldest first; "<gone>", "<folder>" and "<too large>" cannot be read.
    QTest::addColumn<QStringList>("days");
    // The walk starts at index first and visits count files, moving by step. The column found
    // holds the index of the matching file, or -1.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("passedOver");
    const QStringList three = {"Ёлка у дома", "Москва", "Тверь и ёлка"};
    QTest::newRow("the newest first") << three << 2 << 3 << -1 << 2 << 0;
    QTest::newRow("in the oldest")
        << QStringList{"ёлка", "Москва", "Псков"} << 2 << 3 << -1 << 0 << 0;
    QTest::newRow("after the oldest, round to the newest") << three << 1 << 2 << -1 << 0 << 0;
    // Starts at index 0, which holds "Москва"; step -1 then wraps round to index 2, which matches.
    QTest::newRow("round to the newest")
        << QStringList{"Москва", "Псков", "Ёлка"} << 0 << 2 << -1 << 2 << 0;
    QTest::newRow("toward newer, round to the oldest")
        << QStringList{"Ёлка", "Москва", "Псков"} << 2 << 2 << 1 << 0 << 0;
    // Visits indexes 2 and 1 and stops, so the match at index 0 must stay unreported.
    QTest::newRow("only count files")
        << QStringList{"Ёлка", "Москва", "Псков"} << 2 << 2 << -1 << -1 << 0;
    QTest::newRow("nowhere") << QStringList{"Москва", "Псков"} << 1 << 2 << -1 << -1 << 0;
    QTest::newRow("across a line break") << QStringList{"Ёл\r\nка"} << 0 << 1 << -1 << -1 << 0;
    // Index 2 is a folder and index 1 is missing; both are counted, and the walk still reaches
    // index 0.
    QTest::newRow("unreadable files passed over")
        << QStringList{"ёлка", "<gone>", "<folder>"} << 2 << 3 << -1 << 0 << 2;
#ifdef Q_OS_UNIX
    // Elsewhere the file would take its whole size on the disk.
    QTest::newRow("a file too large passed over")
        << QStringList{"ёлка", "<too large>"} << 1 << 2 << -1 << 0 << 1;
#endif
    QTest::newRow("unreadable files counted, nothing found")
        << QStringList{"<gone>", "Москва"} << 1 << 2 << -1 << -1 << 1;
    QTest::newRow("no files") << QStringList{} << -1 << 0 << -1 << -1 << 0;
}

void tst_search::filesAreSearchedInTurn()
{
    QFETCH(QStringList, days);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, found);
    QFETCH(int, passedOver);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QStringList names;
    for (const QString &day : days) {
        const QString name = store::dayFileName(names.size() + 1, QStringLiteral("02.04.2012"));
        // The name is listed even when no file follows, so an index in names is the same index in
        // days.
        names << name;
        if (day == QLatin1String("<gone>"))
            continue;
        if (day == QLatin1String("<folder>")) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            continue;
        }
        // The file object ends with each turn of the loop, which closes the file and puts its
        // bytes on disk before the search reads them.
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (day == QLatin1String("<too large>"))
            QVERIFY(file.resize(store::maxFileSize + 1)); // sparse: nothing is written
        else
            QVERIFY(file.write(store::encode(day + QStringLiteral("\r\n"))) > 0);
    }
    const std::atomic<bool> cancel = false;
    const store::FileSearch result
        = store::findInFiles(dir.path(), names, first, count, step, QStringLiteral("ЕЛКА"), cancel);
    QCOMPARE(result.found, found);
    QCOMPARE(result.passedOver, passedOver);
    QVERIFY(!result.cancelled);

    const std::atomic<bool> stop = true;
    // With the flag already set, a walk that has files to visit must report itself cancelled.
    if (count > 0)
        QVERIFY(store::findInFiles(dir.path(), names, first, count, step, "елка", stop).cancelled);
}

QTEST_MAIN(tst_search)
#include "tst_search.moc"
