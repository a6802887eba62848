/*
 * Fills an archive with files, opens the reader and compares the rows of its list with an expected
 * order in which runs of digits count as numbers. The table covers names of many shapes and also
 * feeds them reversed to sortListed, so list and sort function must agree. A longer test then
 * walks 1003 day files by keyboard and checks the selected name and the text shown beside it.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/TextBox.h"
#include "store/Diary.h"

#include <QListView>
#include <QTest>

using namespace shell;

namespace {

// Reads the displayed text row by row from the model, so the result has the order the user sees
// and not that of the folder.
QStringList listed(QListView *list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

// The date is the same for every day, which leaves the number alone to decide the order.
QString dayFile(int day)
{
    return store::dayFileName(day, QStringLiteral("23.10.2012"));
}

} // namespace

// The reader's table of contents in the order the days were started, past day file 999 too.
class tst_listorder : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void readerListsNamesInOrder_data();
    void readerListsNamesInOrder();
    void keysFollowTheOrderPastDay999();
};

// Runs after every row, when the row's fixture is already destroyed. A window still open here
// fails the row instead of disturbing the next one.
void tst_listorder::cleanup()
{
    ProgramFixture::flushClosedScreens();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_listorder::readerListsNamesInOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("three digits") << QStringList{
        "001. 01.01.2012", "099. 09.04.2012", "100. 10.04.2012", "999. 24.09.2014"};
    // Plain order would put "1000." before "101.", because '0' is less than '1' at the third
    // character.
    QTest::newRow("past 999") << QStringList{"099. 09.04.2012",
                                             "100. 10.04.2012",
                                             "101. 11.04.2012",
                                             "999. 24.09.2014",
                                             "1000. 25.09.2014",
                                             "1001. 26.09.2014",
                                             "10000. 01.01.2040"};
    // Dates are compared run by run from the left, not as calendar days: 01.02.2013 precedes
    // 02.01.2012 since 1 is less than 2, and 9 precedes 10.
    QTest::newRow("equal numbers, dates by value")
        << QStringList{"005. 01.02.2013", "005. 02.01.2012", "005. 9.1.2012", "005. 10.1.2012"};
    // 001, 01 and 1 are all worth 1, so the characters break the tie and '0' comes before '1'.
    QTest::newRow("equal values, the plain order")
        << QStringList{"001. x", "01. x", "1. x", "1000. x"};
    QTest::newRow("not day files") << QStringList{"001. 01.01.2012",
                                                  "2. copy",
                                                  "1000. 25.09.2014",
                                                  "abc",
                                                  "notes 9",
                                                  "notes 10",
                                                  "readme",
                                                  "Zeta",
                                                  "ёлка"};
#ifndef Q_OS_WIN
    // Names one file system can hold side by side and another cannot.
    QTest::newRow("capitals, the plain order") << QStringList{"ABC", "Abc", "abc", "abd"};
#endif
    // Both long names exceed a 64-bit integer, so they can't be compared by conversion. The last
    // one begins with 1 yet follows the nines because it has more digits.
    QTest::newRow("a run longer than any number")
        << QStringList{"9", "99999999999999999999999", "100000000000000000000000"};

    // Every day file below 1000 stands where the plain order of names puts it.
    QStringList days;
    for (int day = 1; day <= 999; day += 7)
        days << store::dayFileName(day, QStringLiteral("%1.05.2013").arg(day % 28 + 1));
    QStringList plain = days;
    // Holds only while numbers below 1000 have equal width; unpadded, 106 would sort before 8.
    plain.sort();
    QCOMPARE(plain, days);
    QTest::newRow("below 1000, as in plain order") << days;
}

void tst_listorder::readerListsNamesInOrder()
{
    QFETCH(QStringList, order);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    for (const QString &name : order)
        program.writeFile(QStringLiteral("date/notes/archive/") + name, "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    auto *list = control<QListView>(reader, QStringLiteral("File1"));
    QVERIFY(list);
    QCOMPARE(listed(list), order);

    // However the names arrive, the list's order stays the same.
    QStringList reversed(order.crbegin(), order.crend());
    sortListed(reversed);
    QCOMPARE(reversed, order);
}

void tst_listorder::keysFollowTheOrderPastDay999()
{
    ProgramFixture program;
    // Each file contains its own number, so the viewer's text tells which file was opened.
    for (int day = 1; day <= 1003; ++day)
        program.writeFile(QStringLiteral("date/notes/archive/") + dayFile(day),
                          QByteArray::number(day) + "\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    QVERIFY(list);
    QCOMPARE(list->ListCount(), 1003);
    const QStringList names = listed(list);
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(names.at(row), dayFile(row + 1));

    // Opens on the newest days, with nothing selected.
    const QRect newest = list->visualRect(list->model()->index(1002, 0));
    QVERIFY(newest.top() >= 0 && newest.bottom() < list->viewport()->height());
    QVERIFY(list->FileName().isEmpty());

    auto *viewer = control<TextBox>(reader, QStringLiteral("Text1"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->FileName(), dayFile(1003));
    QCOMPARE(viewer->Text(), QStringLiteral("1003"));
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->FileName(), dayFile(1002));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(list->FileName(), dayFile(1));
    QTest::keyClick(list, Qt::Key_PageDown);
    // How far a page reaches depends on the window's height, so it is measured and not fixed. If
    // it is 20, Page Down from the top gives day 21, and Page Up from day 1003 gives 983.
    const int down = list->currentIndex().row();
    QVERIFY(down > 1);
    QCOMPARE(list->FileName(), dayFile(down + 1));
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(list->FileName(), dayFile(1003 - down));
    QCOMPARE(viewer->Text(), QString::number(1003 - down));
}

// The screens are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(tst_listorder)
#include "tst_listorder.moc"
