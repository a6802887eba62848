/*
 * Holds FileListBox to the behaviour of a plain QListView by running the same steps on both, side
 * by side in one window. Views builds and fills the pair, described() turns the state of one view
 * into text, and the single test performs a chain of scrolls, keys, a click and a wheel turn.
 * After each step the two descriptions must match, then the two grabbed images. The steps build on
 * one another: each starts from the scroll position, current row and selection the one before it
 * left.
 */
#include "shell/FileListBox.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTest>

#include <functional>

using namespace shell;

namespace {

// The list's size on the reader.
const QSize listSize(97, 305);

// Numbers are padded to at least three digits, and longer ones stay whole: 7 gives "007.
// 02.04.2012" and 3650 gives "3650. 02.04.2012".
QStringList dayNames(int count, bool longLast)
{
    QStringList names;
    names.reserve(count);
    for (int day = 1; day <= count; ++day)
        names << QStringLiteral("%1. 02.04.2012").arg(day, 3, 10, QLatin1Char('0'));
    // The count check keeps last() from being called on an empty list.
    if (longLast && count > 0)
        names.last() += QStringLiteral(" и ещё много слов, которым в списке нет места");
    return names;
}

// The list beside a stock QListView set as the list sets itself and drawing with the list's own
// delegate: what the list showed and answered while QListView laid its rows out.
struct Views
{
    // Must stay the first member: both views take its address as their parent while they are being
    // initialised, and it deletes them when it is destroyed.
    QWidget window;
    FileListBox *list = new FileListBox(&window, QStringLiteral("File1"));
    QListView *stock = new QListView(&window);
    QStringListModel stockModel;

    Views()
    {
        // Lets QListView reuse one measured row size for the others rather than ask the delegate
        // about each, which counts with 100,000 names.
        stock->setUniformItemSizes(true);
        stock->setEditTriggers(QAbstractItemView::NoEditTriggers);
        stock->setSelectionMode(QAbstractItemView::SingleSelection);
        stock->setSelectionBehavior(QAbstractItemView::SelectRows);
        stock->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        stock->setModel(&stockModel);
        // With one delegate drawing both views, a difference in the images comes from the layout
        // or the view, not from how a row is painted. setItemDelegate() takes no ownership, so the
        // delegate stays the list's. As no edit trigger is set, no editor opens whose closing
        // signal would reach both views.
        stock->setItemDelegate(list->itemDelegate());
        auto *layout = new QHBoxLayout(&window);
        for (QListView *view : views()) {
            view->setFixedSize(listSize);
            layout->addWidget(view);
        }
        window.show();
    }
    // The order matters: the list comes first and the stock view last, so a step that gives each
    // view the focus in turn leaves it on the stock view, where the test wants it when the images
    // are taken.
    QList<QListView *> views() const { return {list, stock}; }

    // As the list fills: the names in, the newest in view.
    void fill(const QStringList &names)
    {
        for (QListView *view : views()) {
            // The list brings its own model, which must be a QStringListModel too; otherwise the
            // cast gives null and the call fails.
            qobject_cast<QStringListModel *>(view->model())->setStringList(names);
            view->scrollToBottom();
        }
    }
    void both(const std::function<void(QListView *)> &action)
    {
        for (QListView *view : views())
            action(view);
    }
};

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// All that the keys, the pointer, find and the screen reader go by.
QString described(QListView *view)
{
    // The state is gathered as lines of text so that one comparison covers it all and a mismatch
    // can be read as words and numbers.
    QStringList lines;
    const QScrollBar *bar = view->verticalScrollBar();
    lines << QStringLiteral("bar %1..%2 page %3 step %4 at %5 %6")
                 .arg(bar->minimum())
                 .arg(bar->maximum())
                 .arg(bar->pageStep())
                 .arg(bar->singleStep())
                 .arg(bar->value())
                 .arg(bar->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    lines << QStringLiteral("viewport ") + rectText(view->viewport()->geometry());
    const int rows = view->model()->rowCount();
    const int current = view->currentIndex().row();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    lines << QStringLiteral("current %1, heard %2 of role %3")
                 .arg(current)
                 .arg(iface->childCount())
                 .arg(iface->role());
    // Samples both ends, the middle and the current row, as asking for every row would be slow in
    // long lists. Short lists give rows that don't exist, which are skipped: with no names the
    // candidates are 0, 1, 0, -2, -1 and -1, and none is valid. With one name row 0 is listed
    // several times, equally often for both views.
    for (int row : {0, 1, rows / 2, rows - 2, rows - 1, current}) {
        const QModelIndex index = view->model()->index(row, 0);
        if (!index.isValid())
            continue;
        QAccessibleInterface *cell = iface->child(row);
        const QAccessible::State state = cell->state();
        // visualRect() is relative to the viewport, but the accessible rectangle is in screen
        // coordinates. The two views stand at different places on the screen, so the view's own
        // origin is subtracted to make the rectangles comparable.
        lines << QStringLiteral("row %1 at %2, heard \"%3\" at %4%5%6%7")
                     .arg(row)
                     .arg(rectText(view->visualRect(index)))
                     .arg(cell->text(QAccessible::Name))
                     .arg(rectText(cell->rect().translated(-view->mapToGlobal(QPoint()))))
                     .arg(state.selected ? QStringLiteral(" selected") : QString())
                     .arg(state.focused ? QStringLiteral(" focused") : QString())
                     .arg(state.invisible || state.offscreen ? QStringLiteral(" unseen")
                                                             : QString());
    }
    // QRect's right() is the last column inside, so right() + 1 in the fourth point is the first
    // column outside the viewport. A point with no row under it is written as row -1.
    const QRect area = view->viewport()->rect();
    for (const QPoint &point : {area.topLeft(),
                                area.center(),
                                area.bottomRight(),
                                QPoint(area.right() + 1, area.center().y())}) {
        lines << QStringLiteral("at %1,%2 row %3")
                     .arg(point.x())
                     .arg(point.y())
                     .arg(view->indexAt(point).row());
    }
    QStringList selected;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        selected << QString::number(index.row());
    lines << QStringLiteral("selected ") + selected.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

class tst_filelistbox : public QObject
{
    Q_OBJECT

private slots:
    void rowsAnswerAsQListViewLaidThemOut_data();
    void rowsAnswerAsQListViewLaidThemOut();
};

void tst_filelistbox::rowsAnswerAsQListViewLaidThemOut_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("longLast"); // cut short by the scroll bar, wider than the view

    QTest::newRow("no name") << 0 << false;
    QTest::newRow("one name") << 1 << false;
    QTest::newRow("a few names") << 12 << false;
    QTest::newRow("one more than fit") << 24 << false;
    QTest::newRow("ten years") << 3650 << false;
    QTest::newRow("the last name long") << 40 << true;
    QTest::newRow("100,000 names") << 100000 << false;
}

// Each step is done to both views; after each, they must answer and look alike.
void tst_filelistbox::rowsAnswerAsQListViewLaidThemOut()
{
    QFETCH(int, rows);
    QFETCH(bool, longLast);

    // Built anew for each data row, so no scroll position or selection carries over from another
    // list length.
    Views views;
    QVERIFY(QTest::qWaitForWindowExposed(&views.window));
    QApplication::setActiveWindow(&views.window);
    // Where the keys are shows in the list alone: each step ends with the focus out of it. Given
    // before the names are in, it makes no name current.
    views.stock->setFocus();
    QCoreApplication::processEvents();
    views.fill(dayNames(rows, longLast));
    // Gives an invalid index when the row is out of range, as rows / 2 and rows - 1 are in an
    // empty list; both views then have to take it alike.
    const auto index = [](QListView *view, int row) { return view->model()->index(row, 0); };
    // Pending events are run before the caller goes on, so the key, click or wheel turn meets a
    // view that has settled.
    const auto focus = [](QListView *view) {
        view->setFocus();
        QCoreApplication::processEvents();
    };
    // Each view gets the focus just before its key, the stock view second.
    const auto key = [&views, &focus](Qt::Key key) {
        views.both([&](QListView *view) {
            focus(view);
            QTest::keyClick(view, key);
        });
    };
    // The actions capture by reference and do nothing until the loop below runs them, so the order
    // of this list is the order of the test. "filled" has an empty action in order to compare the
    // views as fill() left them, scrolled to the bottom.
    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"filled", [] {}},
        {"scrolled to the first name",
         [&] { views.both([](QListView *view) { view->verticalScrollBar()->setValue(0); }); }},
        {"scrolled a page down",
         [&] {
             views.both([](QListView *view) {
                 view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
             });
         }},
        {"the middle name found",
         [&] {
             views.both([&](QListView *view) {
                 // Selects the row as well as making it current, and the key steps that follow
                 // move on from it: with 12 names they start at row 6.
                 view->selectionModel()->setCurrentIndex(index(view, rows / 2),
                                                         QItemSelectionModel::ClearAndSelect);
                 view->scrollTo(index(view, rows / 2));
             });
         }},
        {"Page Up", [&] { key(Qt::Key_PageUp); }},
        {"Page Up again", [&] { key(Qt::Key_PageUp); }},
        {"Page Down", [&] { key(Qt::Key_PageDown); }},
        {"Down", [&] { key(Qt::Key_Down); }},
        {"Up", [&] { key(Qt::Key_Up); }},
        {"Home", [&] { key(Qt::Key_Home); }},
        {"Up at the first", [&] { key(Qt::Key_Up); }},
        {"Page Up from the third",
         [&] {
             // "Up at the first" has left row 0 current, so two steps down reach row 2, the third
             // name, less than a page from the top. Page Up then has to stop at row 0.
             key(Qt::Key_Down);
             key(Qt::Key_Down);
             key(Qt::Key_PageUp);
         }},
        {"Page Down from the first", [&] { key(Qt::Key_PageDown); }},
        {"End", [&] { key(Qt::Key_End); }},
        {"Down at the last", [&] { key(Qt::Key_Down); }},
        {"Page Down at the last", [&] { key(Qt::Key_PageDown); }},
        {"the first name in the middle",
         [&] {
             // Neither end can really be centred in a list longer than the view: the scroll bar
             // stops at its minimum for row 0 and at its maximum for the last row.
             views.both([&](QListView *view) {
                 view->scrollTo(index(view, 0), QAbstractItemView::PositionAtCenter);
                 view->scrollTo(index(view, rows - 1), QAbstractItemView::PositionAtCenter);
             });
         }},
        {"the first name at the bottom",
         [&] {
             views.both([&](QListView *view) {
                 view->scrollTo(index(view, 0), QAbstractItemView::PositionAtBottom);
                 // A row a third of the way down, such as 1216 of 3650, can truly reach the top
                 // edge, unlike the rows near the end.
                 view->scrollTo(index(view, rows / 3), QAbstractItemView::PositionAtTop);
             });
         }},
        {"a click on a name low in the view",
         [&] {
             views.both([&](QListView *view) {
                 const QPoint low(5, view->viewport()->height() * 2 / 3);
                 // A short list has no row two thirds of the way down. The step then does nothing,
                 // and the focus stays on the stock view.
                 if (!view->indexAt(low).isValid())
                     return;
                 focus(view);
                 // Mouse events of a scroll area arrive at its viewport, and the point is in
                 // viewport coordinates, so the click goes there and not to the view.
                 QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, low);
             });
         }},
        {"the wheel turned up",
         [&] {
             views.both([&](QListView *view) {
                 focus(view);
                 // Angle deltas count eighths of a degree, so 240 is 30 degrees, two notches of a
                 // common wheel; a positive value scrolls up. The pixel delta is left empty, as
                 // with a plain mouse.
                 QWheelEvent wheel(QPointF(20, 20),
                                   view->viewport()->mapToGlobal(QPointF(20, 20)),
                                   QPoint(),
                                   QPoint(0, 240),
                                   Qt::NoButton,
                                   Qt::NoModifier,
                                   Qt::NoScrollPhase,
                                   false);
                 QApplication::sendEvent(view->viewport(), &wheel);
             });
         }},
    };
    for (const auto &[name, action] : steps) {
        action();
        // The step's name is put before both texts, so a failed comparison says which step broke
        // it.
        const QString step = QString::fromLatin1(name) + QLatin1Char('\n');
        // Compared before the images because it tells what differs, while the pixels only tell
        // that something does.
        QCOMPARE(step + described(views.list), step + described(views.stock));
        // The whole list, its scroll bar with it.
        const QImage shown = views.list->grab().toImage();
        if (shown != views.stock->grab().toImage())
            QFAIL(qPrintable(QStringLiteral("the list looks otherwise once %1").arg(name)));
    }
}

// QTEST_MAIN creates the QApplication without which no widget can be made.
QTEST_MAIN(tst_filelistbox)
#include "tst_filelistbox.moc"
