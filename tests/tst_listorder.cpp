/*
 * Opens the reader on a prepared archive and checks the order of its file list and how the keys
 * move through it. The rows of addListedOrderRows() are written as files and read back from the
 * list's model, so the order is tested as the user meets it. A second test fills the archive with
 * 1003 days, where row n holds day n + 1, and follows the selection and the text shown beside it.
 */
#include "ListedOrders.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/TextBox.h"
#include "store/Diary.h"

#include <QListView>
#include <QTest>

using namespace shell;

namespace {

// Reads the model and not the painted rows, so names scrolled out of sight are included.
QStringList listed(QListView *list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    return names;
}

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

void tst_listorder::cleanup()
{
    // Runs after each row, so a screen left open is noticed at the test that left it.
    ProgramFixture::checkNoScreenLeft();
}

void tst_listorder::readerListsNamesInOrder_data()
{
    addListedOrderRows();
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
}

void tst_listorder::keysFollowTheOrderPastDay999()
{
    ProgramFixture program;
    // Each file holds its own day number, so the text in the viewer tells which file was opened.
    for (int day = 1; day <= 1003; ++day)
        program.writeFile(QStringLiteral("date/notes/archive/") + dayFile(day),
                          QByteArray::number(day) + "\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    // The position of a row can be relied on once the window is shown and laid out, and it is
    // measured below.
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    QVERIFY(list);
    QCOMPARE(list->ListCount(), 1003);
    const QStringList names = listed(list);
    for (int row = 0; row < names.size(); ++row)
        QCOMPARE(names.at(row), dayFile(row + 1));

    // Opens on the newest days, with nothing selected.
    const QRect newest = list->visualRect(list->model()->index(1002, 0));
    // Index 1002 is day 1003, the last row, and it must lie within the viewport from top to
    // bottom.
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
    // How many rows a page moves depends on the height of the list, so the distance is measured
    // here and not assumed.
    const int down = list->currentIndex().row();
    QVERIFY(down > 1);
    QCOMPARE(list->FileName(), dayFile(down + 1));
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_PageUp);
    // PageUp from the last row must go as far as PageDown went from the first. With 20 rows to a
    // page, PageDown leads from day 1 to day 21 and PageUp from day 1003 to day 983.
    QCOMPARE(list->FileName(), dayFile(1003 - down));
    QCOMPARE(viewer->Text(), QString::number(1003 - down));
}

QTEST_MAIN(tst_listorder)
#include "tst_listorder.moc"
