#include "BridgeStandIn.h"
#include "ProgramFixture.h"

#include "shell/Accessible.h"
#include "shell/FileListBox.h"
#include "shell/TextBox.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QtPlugin>

using namespace shell;

namespace {

const QString notepad = QStringLiteral("lumidary");
const QString notePath = QStringLiteral("date/notes/note");

// A missing interface gives a text of its own, so it can't pass for the empty description that
// several rows expect.
QString description(QWidget *widget)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("(no interface)");
}

// The focus events a screen reader is sent, as "control: name" of what took the focus.
QStringList focused;

} // namespace

// A static plugin has to be named in the program to be linked in, and the macro must stand outside
// any namespace.
Q_IMPORT_PLUGIN(BridgeStandInPlugin)

class tst_heard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void eachScreenDescribesItselfOnce_data();
    void eachScreenDescribesItselfOnce();
    void savingTheNotepadIsHeard_data();
    void savingTheNotepadIsHeard();
    void listTakingTheFocusNamesItsDay_data();
    void listTakingTheFocusNamesItsDay();
};

// Runs once, before the tests. The callback is set first, so it is in place when accessibility is
// installed.
void tst_heard::initTestCase()
{
    heardByBridge = [](QAccessibleEvent *event) {
        if (event->type() != QAccessible::Focus)
            return;
        // The event's interface may be a child of its object: for a day in the list the object is
        // still File1, while the name is the day's, giving "File1: 002. 02.04.2012".
        QAccessibleInterface *iface = event->accessibleInterface();
        focused << event->object()->objectName() + QStringLiteral(": ")
                       + (iface ? iface->text(QAccessible::Name) : QString());
    };
    installAccessibility();
}

void tst_heard::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_heard::eachScreenDescribesItselfOnce_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("writtenToday");
    QTest::addColumn<QString>("said"); // the window's description

    // The two rows for a new entry differ only in the words put at %1, which depend on whether the
    // day already has a file.
    const QString greeting = QStringLiteral(
        "Здравствуй. Сегодня 02.04.2012 и ты %1 Максимальное кол-во записей за день, конечно же, "
        "неограничено, поэтому пишите, пишите и пишите. Надеюсь программа нравится, удачи ;-)");
    QTest::newRow("main menu") << "Form1" << false << "";
    QTest::newRow("password") << "PassForm" << false << "";
    QTest::newRow("new entry, the first of the day")
        << "addnote" << false << greeting.arg("ещё не написал ни единой записи.");
    QTest::newRow("new entry, another of the day")
        << "addnote" << true << greeting.arg("уже сегодня у нас писал.");
    QTest::newRow("after saving")
        << "news" << false
        << "Спасибо за использование Lumidary, Ваша запись добавляется и Вы уже можете выбрать "
           "куда хотели бы перейти.";
    QTest::newRow("reader") << "readnote" << false << "";
    QTest::newRow("editor") << "EditNote" << false
                            << "Вы редактируете заранее уже сохраненную запись, если не хотите "
                               "ничего изменять, то просто нажмите вернуться, но если Вы "
                               "сохраните что-то изменив, то возвратить оригинал текста уже "
                               "будет невозможно.";
    QTest::newRow("notepad") << "lumidary" << false << "";
}

// The screen's own words are its window's description, which a screen reader reads as the window
// appears; the control that then has the focus carries none, so nothing is read twice, and the
// clock says nothing of its own.
void tst_heard::eachScreenDescribesItselfOnce()
{
    QFETCH(QString, screen);
    QFETCH(bool, writtenToday);
    QFETCH(QString, said);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    // Must come before the screen is shown, as the greeting depends on it. The date in the name is
    // the one the greeting gives as today.
    if (writtenToday)
        program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "[09:00:00]\r\n");
    QWidget *shown = program.Show(screen);
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowActive(shown));

    QCOMPARE(description(shown), said);
    // This local hides the file's list of the same name. Here it is the widget with the keyboard
    // focus, which is why the window had to be active first.
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    // On a screen where the window itself has the focus, its description has just been checked and
    // need not be empty.
    if (focused != shown)
        QCOMPARE(description(focused), QString());
    // Label2 is looked at on the new entry screen alone; elsewhere a label of that name is not
    // checked.
    if (QWidget *clock = control<QLabel>(shown, QStringLiteral("Label2"));
        clock && screen == "addnote")
        QCOMPARE(description(clock), QString());
}

void tst_heard::savingTheNotepadIsHeard_data()
{
    QTest::addColumn<QString>("how");
    // Whether the save leaves a notification. Only a save that really wrote the note does.
    QTest::addColumn<bool>("heard");

    QTest::newRow("Ctrl+S in the box") << "ctrl+s" << true;
    QTest::newRow("Enter on the first label") << "enter" << true;
    QTest::newRow("a click on the first label") << "click" << true;
    QTest::newRow("a save that failed") << "failing" << false;
    QTest::newRow("another copy's note kept") << "kept" << false;
}

// A save that keeps the notepad open shows a screen reader a notification of the notepad's window
// (the real-window test hears Orca speak it); it has no widget behind it, so nothing is drawn.
void tst_heard::savingTheNotepadIsHeard()
{
    QFETCH(QString, how);
    QFETCH(bool, heard);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    // A folder in the place of the note's file makes the write fail.
    if (how == "failing")
        QVERIFY(QDir().mkpath(program.path(notePath)));
    else
        program.writeFile(notePath, "old\r\n");
    QWidget *screen = program.Show(notepad);
    QVERIFY(screen);
    QVERIFY(QTest::qWaitForWindowActive(screen));
    auto *box = control<TextBox>(screen, QStringLiteral("Text1"));
    QVERIFY(box);
    // With the caret at the end the typing adds to the old text, and the note differs from what
    // was loaded.
    box->moveCursor(QTextCursor::End);
    ProgramFixture::typeInto(box, QStringLiteral("new"));
    // The file changes after the notepad loaded it, and the fixture answers no, so the other
    // copy's text stays.
    if (how == "kept") {
        program.writeFile(notePath, "from another copy\r\n");
        program.answer = false;
    }

    if (how == "ctrl+s") {
        QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    } else if (how == "enter") {
        QLabel *first = program.item(notepad, 0);
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Return);
    } else {
        // The failing and kept rows save by this click too.
        program.click(notepad, 0);
    }
    program.settle();
    QCOMPARE(program.screen(notepad), screen);
    // Only the failed write brings a message; the kept note brings none.
    QCOMPARE(program.messages.size(), how == "failing" ? 1 : 0);

    QObject *notice = screen->findChild<QObject *>(QStringLiteral("savedNotice"));
    QVERIFY(notice);
    QVERIFY(!notice->isWidgetType());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(notice);
    // The notice object exists from the start but has an interface only after it was shown, so a
    // null one means that nothing was announced.
    QCOMPARE(iface != nullptr, heard);
    if (!heard)
        return;
    QVERIFY(program.readFile(notePath).contains("new"));
    QCOMPARE(iface->role(), QAccessible::Notification);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Блокнот сохранён."));
    QVERIFY(iface->parent());
    QCOMPARE(iface->parent()->object(), screen);
}

void tst_heard::listTakingTheFocusNamesItsDay_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("said");
    // List indexes start at 0, so 1 is the second day; -1 selects none, and then the list's own
    // name is all that is said.
    QTest::newRow("a day selected meanwhile")
        << 1 << QStringList{"File1: Файлы по датам", "File1: 002. 02.04.2012"};
    QTest::newRow("nothing selected") << -1 << QStringList{"File1: Файлы по датам"};
}

// A find's match may be selected while the find box still has the focus, and the list takes it
// back after: the day is named after the list, as when the keys move to it.
void tst_heard::listTakingTheFocusNamesItsDay()
{
    QFETCH(int, selected);
    QFETCH(QStringList, said);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "b\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowActive(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    auto *viewer = control<TextBox>(reader, QStringLiteral("Text1"));
    // The focus must be elsewhere first, or the list could not take it later.
    viewer->setFocus(Qt::OtherFocusReason);
    list->setListIndex(selected);
    // Lets events caused by the selection itself arrive now, so that the clear below removes them.
    QCoreApplication::processEvents();

    focused.clear();
    list->setFocus(Qt::ActiveWindowFocusReason);
    QTRY_COMPARE(focused, said);
    // The expected names are there already; the short wait gives a surplus event, such as the day
    // named twice, time to show.
    QTest::qWait(20);
    QCOMPARE(focused, said);
}

QTEST_MAIN(tst_heard)
#include "tst_heard.moc"
