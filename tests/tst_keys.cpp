/*
 * Drives the program's screens with key events, accessibility actions and a few pointer steps,
 * then checks where the focus went, which labels look inverse, which screen is loaded and what was
 * written to disk. Each test builds its own ProgramFixture, brings a screen up through open() or
 * openEditor() where the focus matters, and reads the outcome back from the fixture's lists of
 * loaded screens, messages, questions and opened pages. Slots ending in _data supply the rows for
 * the test of the same name, so a row's expected text has to follow the exact format the helpers
 * at the top produce. Focus is read from the application as a whole, which is why the window must
 * be active before keys are sent.
 */
#include "ProgramFixture.h"

#include "screens/PassForm.h"
#include "screens/ScreenTable.h"
#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace shell;

namespace {

// The last part of this path, "001. 02.04.2012", is also what the editor carries as the tag of its
// Label3 once this day has been handed to it, so the two must change together.
const QString dayPath = QStringLiteral("date/notes/archive/001. 02.04.2012");
// effect() reports " note" as soon as this file exists, so a test that writes it beforehand can't
// use effect() to tell whether a press saved anything.
const QString notePath = QStringLiteral("date/notes/note");

// The control of a loaded screen by its name; the screen itself for an empty name.
QWidget *controlOf(const ProgramFixture &program, const QString &screen, const QString &name)
{
    // A screen that isn't loaded gives null for any name, and so does a name that isn't found.
    // Callers that dereference the result without a check rely on the screen having been opened
    // already.
    QWidget *shown = program.screen(screen);
    return name.isEmpty() || !shown ? shown : shown->findChild<QWidget *>(name);
}

// Opens a screen the way the keys then reach it: shown, active, its load finished.
QWidget *open(ProgramFixture &program, const QString &screen)
{
    // Without an active window QApplication::focusWidget() is null and focus checks would fail for
    // the wrong reason, so a window that doesn't become active in time counts as a failed open and
    // gives null.
    QWidget *shown = program.Show(screen);
    if (shown && !QTest::qWaitForWindowActive(shown))
        return nullptr;
    return shown;
}

// The editor as the reader hands it over, for the one day file.
QWidget *openEditor(ProgramFixture &program,
                    const QByteArray &bytes = "[10:00:00]\r\nold\r\n\r\n\r\n")
{
    // The file has to exist before the reader is shown, so that index 0 refers to this day. The
    // default bytes hold one entry: a time header, the text "old" and empty lines after it.
    program.writeFile(dayPath, bytes);
    program.Show(QStringLiteral("readnote"));
    program.openEditorFromReader(0);
    program.settle();
    QWidget *editor = program.screen(QStringLiteral("EditNote"));
    // The editor is null if the reader didn't hand the file over; the order of the test keeps the
    // wait from being run on a null window.
    return editor && QTest::qWaitForWindowActive(editor) ? editor : nullptr;
}

// Gives an empty string both when nothing has the focus and when the focused widget has no object
// name. Screens carry their own name, so "Form1" in a result means that the window itself has the
// focus.
QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

// Which of a screen's controls look inverse: the black ones, by name.
QStringList inverse(const QWidget *screen)
{
    // The search covers nested children too, such as labels inside a frame, but only QLabel
    // objects: a text box or list is not reported, whatever its colour.
    QStringList names;
    const QList<QLabel *> labels = screen->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (backColor(label) == black)
            names.append(label->objectName());
    }
    // Sorted, so that expected lists don't depend on the order in which a screen creates its
    // labels.
    names.sort();
    return names;
}

// Delivers one half of a key stroke straight to the widget, before returning. QTest::keyClick
// sends press and release together and can't mark a repeat, while the tests of held keys need both
// halves apart and the autoRepeat flag set by hand.
void sendKey(QWidget *to, QEvent::Type type, int key, const QString &text, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    QApplication::sendEvent(to, &event);
}

// What a press left behind: the loaded screens, and whether it said, opened or wrote something.
QString effect(const ProgramFixture &program)
{
    // Parts are added in a fixed order: screens, then message, page, note. Saving in the notepad
    // without leaving it gives "lumidary note"; a refused save of a new entry gives "addnote
    // message".
    QString said = program.loaded().join(u',');
    if (!program.messages.isEmpty())
        said += QStringLiteral(" message");
    if (!program.opened.isEmpty())
        said += QStringLiteral(" page");
    if (program.fileExists(notePath))
        said += QStringLiteral(" note");
    // Quitting replaces the whole text, so the result is plain "end" whatever screens are still
    // loaded.
    return program.quits > 0 ? QStringLiteral("end") : said;
}

} // namespace

// QtTest finds the tests through the private slots and runs them in the order declared here. A
// slot whose name ends in _data is not a test itself; it fills the table for the slot without that
// ending, so both must be renamed together.
class tst_keys : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void screenReadersKnowEveryControl_data();
    void screenReadersKnowEveryControl();
    void tabGoesRoundTheControls_data();
    void tabGoesRoundTheControls();
    void downAndUpStepBetweenTheLabels();
    void keyboardFocusTakesTheInverseLook();
    void enterAndSpaceActOnceLikeAClick_data();
    void enterAndSpaceActOnceLikeAClick();
    void enterOnTheEditIconOpensTheEditor();
    void tabLeavesATextBoxAndKeepsItsTabs_data();
    void tabLeavesATextBoxAndKeepsItsTabs();
    void ctrlSDoesWhatTheFirstLabelDoes_data();
    void ctrlSDoesWhatTheFirstLabelDoes();
    void ctrlSHeldDownSavesOnce();
    void escapeChangesNothing_data();
    void escapeChangesNothing();
    void aClickLeavesTheFocusInTheBox_data();
    void aClickLeavesTheFocusInTheBox();
};

// QtTest calls this after each data row, also when a check has failed. By then the test function
// has returned and its local fixture is destroyed, so a screen found here has outlived its
// program.
void tst_keys::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_keys::screenReadersKnowEveryControl_data()
{
    // The cells of a row are matched to the columns by position and type, and QFETCH finds them by
    // these names. A new column therefore needs a cell at the same place in each row.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control"); // empty: the window
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("focusable");
    // What the press action left (see effect()); empty for a control that has no press.
    QTest::addColumn<QString>("pressed");

    using A = QAccessible;
    // Fills the first two cells and hands the row back, so the lines below continue with role,
    // name, focusable and pressed. The row name joins screen and control: "PassForm Label1(0)" can
    // be run by itself, and the window's row ends in a blank.
    const auto row = [](const char *screen, const char *control) -> QTestData & {
        return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(screen, control)))
               << QString::fromLatin1(screen) << QString::fromLatin1(control);
    };
    // clang-format off
    row("Form1", "") << A::Window << "Lumidary 1.0 (1050)" << false << "";
    row("Form1", "Image1") << A::Graphic << "Lumidary" << false << "";
    row("Form1", "Label1(0)") << A::Button << "Добавить запись в ежедневник" << true << "PassForm";
    row("Form1", "Label1(1)") << A::Button << "Посмотреть записи в ежедневнике" << true << "PassForm";
    // The index in a label's name is not its place on the screen: Label1(4) is third on the menu.
    // The rows follow the visible order that the Tab test expects.
    row("Form1", "Label1(4)") << A::Button << "Блокнот" << true << "lumidary";
    // Opening the page leaves the menu loaded, hence both parts in the expected text.
    row("Form1", "Label1(2)") << A::Button << "Сайт автора" << true << "Form1 page";
    row("Form1", "Label1(3)") << A::Button << "Выйти" << true << "end";
    row("Form1", "Label3") << A::StaticText << "Ваши записи — простые текстовые файлы" << false << "";
    row("PassForm", "") << A::Window << "Lumidary#ChangePassLogin" << false << "";
    row("PassForm", "Label2") << A::StaticText
        << "По какой-то причине программе пришлось спросить\nу Вас пароль. Если знаете пароль — введите его."
        << false << "";
    row("PassForm", "Text1") << A::EditableText << "Пароль" << true << "";
    // Leads to the reader only because the test enters the allowed password and sets the
    // destination first.
    row("PassForm", "Label1(0)") << A::Button << "Я ввёл и готов проследовать дальше." << true << "readnote";
    row("PassForm", "Label1(1)") << A::Button << "Я не знаю пароль и хочу вернуться." << true << "Form1";
    row("addnote", "") << A::Window << "Lumidary. Добавление записи в ежедневник." << false << "";
    row("addnote", "Label3") << A::StaticText
        << "Здравствуй. Сегодня 02.04.2012 и ты ещё не написал ни единой записи. Максимальное кол-во "
           "записей за день, конечно же, неограничено, поэтому пишите, пишите и пишите. Надеюсь "
           "программа нравится, удачи ;-)"
        << false << "";
    row("addnote", "Label2") << A::StaticText << "Часы" << false << "";
    row("addnote", "Text1") << A::EditableText << "Текст записи" << true << "";
    // The test types nothing, and the expected result is a message with the screen still loaded.
    row("addnote", "Label1(0)") << A::Button << "Мне всё нравится и я хочу добавить эту запись." << true << "addnote message";
    row("addnote", "Label1(1)") << A::Button << "Я не уверен, что нужно что-то добавлять, поэтому вернусь." << true << "Form1";
    row("news", "") << A::Window << "Lumidary" << false << "";
    row("news", "Label3") << A::StaticText
        << "Спасибо за использование Lumidary, Ваша запись добавляется и Вы уже можете выбрать куда "
           "хотели бы перейти."
        << false << "";
    row("news", "Label1(0)") << A::Button << "На стартовую страницу" << true << "Form1";
    row("news", "Label1(1)") << A::Button << "Я хочу посмотреть свою запись" << true << "readnote";
    row("readnote", "") << A::Window << "Lumidary. Чтение записей ежедневника." << false << "";
    row("readnote", "Frame1") << A::Grouping << "Файлы по датам" << false << "";
    row("readnote", "File1") << A::List << "Файлы по датам" << true << "";
    row("readnote", "Text1") << A::EditableText << "Текст дня" << true << "";
    // No day is chosen in the list at this point, so the icon answers with a message and doesn't
    // open the editor.
    row("readnote", "Picture1") << A::Button << "Редактировать запись" << true << "readnote message";
    row("readnote", "Text2") << A::StaticText
        << "<<= • Hint! Если нажать по значку, то можно \nредактировать текст, введенный в верхнее поле!\n"
        << false << "";
    row("readnote", "Label1(0)") << A::Button << "Добавить запись" << true << "addnote";
    row("readnote", "Label1(1)") << A::Button << "Вернуться" << true << "Form1";
    row("EditNote", "") << A::Window << "Lumidary. Редактирование записи." << false << "";
    row("EditNote", "Label3") << A::StaticText
        << "Вы редактируете заранее уже сохраненную запись, если не хотите ничего изменять, то "
           "просто нажмите вернуться, но если Вы сохраните что-то изменив, то возвратить оригинал "
           "текста уже будет невозможно."
        << false << "";
    row("EditNote", "Text1") << A::EditableText << "Текст дня" << true << "";
    // Shown without a day file handed over, the editor has nothing it may write.
    row("EditNote", "Label1(0)") << A::Button << "Я удовлетворен и готов сохранить изменения." << true << "EditNote message";
    row("EditNote", "Label1(1)") << A::Button << "Я не уверен, что верно поступаю, и хочу вернуться." << true << "readnote";
    row("lumidary", "") << A::Window << "Lumidary" << false << "";
    row("lumidary", "Text1") << A::EditableText << "Блокнот" << true << "";
    // Both saving labels write the note even though nothing was typed; they differ in the screen
    // that is loaded afterwards. The third label leaves without the " note" part, which shows that
    // it wrote nothing.
    row("lumidary", "Label1(0)") << A::Button << "Сохранить и продолжить." << true << "lumidary note";
    row("lumidary", "Label1(1)") << A::Button << "Сохранить и вернуться." << true << "Form1 note";
    row("lumidary", "Label1(2)") << A::Button << "Вернуться." << true << "Form1";
    // clang-format on
}

void tst_keys::screenReadersKnowEveryControl()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(bool, focusable);
    QFETCH(QString, pressed);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.allowPassword(QStringLiteral("123456"));
    QVERIFY(program.Show(screen));
    // Done for the PassForm rows as a whole, though only Label1(0) needs it. The password must
    // match the one allowed above, and the destination stands in for the menu label that would
    // normally have chosen it.
    if (screen == QLatin1String("PassForm")) {
        auto *box = program.screen(screen)->findChild<QLineEdit *>(QStringLiteral("Text1"));
        box->setText(QStringLiteral("123456"));
        qobject_cast<screens::PassForm *>(program.screen(screen))
            ->setDestination(ScreenName::readnote);
    }
    QWidget *widget = controlOf(program, screen, control);
    QVERIFY(widget);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    // The state is a bit field, which QCOMPARE can't take against a bool as it is; the cast gives
    // both sides the same type.
    QCOMPARE(bool(iface->state().focusable), focusable);
    QAccessibleActionInterface *actions = iface->actionInterface();
    const QStringList names = actions ? actions->actionNames() : QStringList();
    // Checks both directions: a control with an expected effect must offer the press, and one with
    // an empty cell must not. A screen reader would otherwise announce plain text or a picture as
    // something to press.
    QCOMPARE(names.contains(QAccessibleActionInterface::pressAction()), !pressed.isEmpty());
    if (pressed.isEmpty())
        return;
    // The press must be the sole action, so a label that also offered, say, a focus action would
    // fail here.
    QCOMPARE(names, QStringList{QAccessibleActionInterface::pressAction()});

    // Taken before the press because the wait below ends at the first difference. An expected
    // effect equal to the starting state could never pass: "lumidary" has to become "lumidary
    // note" or another screen.
    const QString before = effect(program);
    actions->doAction(QAccessibleActionInterface::pressAction());
    // The press comes from the event loop, as a click does.
    QTRY_VERIFY(effect(program) != before);
    // The first difference may be only half of the change, for instance a note written before the
    // screen is swapped, so the rest is allowed to finish before the exact comparison. The pressed
    // screen may be gone by now; widget and iface must not be used after the press.
    program.settle();
    QCOMPARE(effect(program), pressed);
}

void tst_keys::tabGoesRoundTheControls_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("backwards");
    // The focus as the screen opens, then after each Tab (or Shift+Tab), once round.
    QTest::addColumn<QStringList>("visited");

    // The order in which Tab visits the labels, not the order of their indexes: 4 comes before 2.
    const QStringList menu = {"Label1(0)", "Label1(1)", "Label1(4)", "Label1(2)", "Label1(3)"};
    // Seven entries, so six Tabs: the window has the focus at first, five Tabs visit the labels,
    // and the sixth returns to Label1(0). The window itself is not part of the round.
    QTest::newRow("main menu") << "Form1" << false << QStringList{"Form1"} + menu + menu.mid(0, 1);
    // From the window, Shift+Tab goes to the bottom label first; the last entry shows the step
    // from the top label round to the bottom again.
    QTest::newRow("main menu backwards") << "Form1" << true
                                         << QStringList{"Form1",
                                                        "Label1(3)",
                                                        "Label1(2)",
                                                        "Label1(4)",
                                                        "Label1(1)",
                                                        "Label1(0)",
                                                        "Label1(3)"};
    QTest::newRow("password") << "PassForm" << false
                              << QStringList{"Text1", "Label1(0)", "Label1(1)", "Text1"};
    QTest::newRow("new entry") << "addnote" << false
                               << QStringList{"Text1", "Label1(0)", "Label1(1)", "Text1"};
    QTest::newRow("after saving") << "news" << false
                                  << QStringList{"news", "Label1(0)", "Label1(1)", "Label1(0)"};
    QTest::newRow("reader") << "readnote" << false
                            << QStringList{
                                   "File1", "Text1", "Picture1", "Label1(0)", "Label1(1)", "File1"};
    QTest::newRow("reader backwards")
        << "readnote" << true
        << QStringList{"File1", "Label1(1)", "Label1(0)", "Picture1", "Text1", "File1"};
    QTest::newRow("editor") << "EditNote" << false
                            << QStringList{"Text1", "Label1(0)", "Label1(1)", "Text1"};
    QTest::newRow("notepad") << "lumidary" << false
                             << QStringList{
                                    "Text1", "Label1(0)", "Label1(1)", "Label1(2)", "Text1"};
}

void tst_keys::tabGoesRoundTheControls()
{
    QFETCH(QString, screen);
    QFETCH(bool, backwards);
    QFETCH(QStringList, visited);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    // Gives the reader's list a day that the keys could choose by mistake; passing over the list
    // must leave it unchosen.
    program.writeFile(dayPath, "[10:00:00]\r\nold\r\n\r\n\r\n");
    QWidget *shown = open(program, screen);
    QVERIFY(shown);
    QStringList seen = {focusName()};
    // The focus at opening is already in the list, so one key fewer is sent than there are names
    // expected: four names for the password screen mean three Tabs. Collecting them all before
    // comparing shows the full path when a step goes wrong.
    while (seen.size() < visited.size()) {
        // Each key goes to whatever has the focus now, as a real key would. If the focus got lost,
        // the screen receives it, so the test ends with a failed comparison and not with a null
        // widget.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown,
                        backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        seen.append(focusName());
    }
    QCOMPARE(seen, visited);
    // The keys chose no day file and typed nothing.
    QCOMPARE(program.loaded(), QStringList{screen});
    QVERIFY(program.messages.isEmpty());
}

void tst_keys::downAndUpStepBetweenTheLabels()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *menu = open(program, QStringLiteral("Form1"));
    QVERIFY(menu);
    QStringList seen;
    // Six Downs for five labels, so the sixth meets the bottom one; the two Ups then go back from
    // Label1(3) over Label1(2) to Label1(4).
    for (const int key : {Qt::Key_Down,
                          Qt::Key_Down,
                          Qt::Key_Down,
                          Qt::Key_Down,
                          Qt::Key_Down,
                          Qt::Key_Down,
                          Qt::Key_Up,
                          Qt::Key_Up}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        seen.append(focusName());
    }
    // Down from the bottom label and Up from the top one stay where they are.
    QCOMPARE(seen,
             QStringList({"Label1(0)",
                          "Label1(1)",
                          "Label1(4)",
                          "Label1(2)",
                          "Label1(3)",
                          "Label1(3)",
                          "Label1(2)",
                          "Label1(4)"}));
    QCOMPARE(program.loaded(), QStringList{"Form1"});

    // The first Up on a fresh screen takes the bottom label.
    ProgramFixture again;
    // The first program is still alive here with its menu. The focus is shared by the whole
    // application, so this window has to become active before the key is sent.
    QWidget *news = open(again, QStringLiteral("news"));
    QVERIFY(news);
    QTest::keyClick(news, Qt::Key_Up);
    QCOMPARE(focusName(), QStringLiteral("Label1(1)"));
    // Two more Ups from the bottom of two labels: the first reaches Label1(0), the second has
    // nowhere to go and leaves the focus there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focusName(), QStringLiteral("Label1(0)"));
}

void tst_keys::keyboardFocusTakesTheInverseLook()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.writeFile(dayPath, "[10:00:00]\r\nold\r\n\r\n\r\n");
    QWidget *reader = open(program, QStringLiteral("readnote"));
    QVERIFY(reader);
    auto *icon = reader->findChild<QLabel *>(QStringLiteral("Picture1"));
    // Kept as an image while the icon is still plain, so that later comparisons look at the pixels
    // and not at whether the same pixmap object is set.
    const QImage plainIcon = icon->pixmap().toImage();
    // The screen opens as it always has: nothing inverse, the list has the focus.
    QCOMPARE(inverse(reader), QStringList());

    // Looks up the focus on each call, so repeated calls walk on from control to control.
    const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    tab(); // the viewer
    tab(); // the icon
    QCOMPARE(focusName(), QStringLiteral("Picture1"));
    QCOMPARE(inverse(reader), QStringList{"Picture1"});
    // The background alone wouldn't show behind an opaque picture, so the picture must change as
    // well.
    QVERIFY(icon->pixmap().toImage() != plainIcon);

    // The pointer takes the look to a label, and the icon is plain again; the keys go along.
    program.hover(QStringLiteral("readnote"), 1);
    QCOMPARE(inverse(reader), QStringList{"Label1(1)"});
    QCOMPARE(backColor(icon), systemWindowColour());
    QCOMPARE(icon->pixmap().toImage(), plainIcon);
    QCOMPARE(focusName(), QStringLiteral("Label1(1)"));

    // A key moving the focus takes the look with it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(inverse(reader), QStringList{"Label1(0)"});
    QCOMPARE(foreColor(program.item(QStringLiteral("readnote"), 0)), white);
    QCOMPARE(foreColor(program.item(QStringLiteral("readnote"), 1)), black);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(inverse(reader), QStringList{"Label1(1)"});

    // Tab on to the list: no label is the one to press any more.
    tab();
    QCOMPARE(focusName(), QStringLiteral("File1"));
    QCOMPARE(inverse(reader), QStringList());
}

void tst_keys::enterAndSpaceActOnceLikeAClick_data()
{
    // The key travels as an int, because the test passes it on to QKeyEvent in that form.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("repeats"); // the key held down: this many repeated presses
    QTest::addColumn<bool>("pressedHere");
    // The number of pages expected from the whole sequence. Zero also tells the test to skip its
    // second half, where the key is expected to open the notepad.
    QTest::addColumn<int>("opened");

    QTest::newRow("Return") << int(Qt::Key_Return) << "\r" << 0 << true << 1;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << "\r" << 0 << true << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << " " << 0 << true << 1;
    QTest::newRow("Return held") << int(Qt::Key_Return) << "\r" << 5 << true << 1;
    QTest::newRow("Space held") << int(Qt::Key_Space) << " " << 5 << true << 1;
    // The key went down on the screen before (or in a message box): its release is no press.
    QTest::newRow("only let go here") << int(Qt::Key_Return) << "\r" << 0 << false << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << "a" << 0 << true << 0;
}

void tst_keys::enterAndSpaceActOnceLikeAClick()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, repeats);
    QFETCH(bool, pressedHere);
    QFETCH(int, opened);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.allowPassword(QStringLiteral("123456"));
    QWidget *menu = open(program, QStringLiteral("Form1"));
    QVERIFY(menu);
    // This label suits counting: its press opens a page and leaves the menu loaded, so a second
    // press by mistake would show as a second page. A label that changes the screen would hide it.
    QLabel *web = program.item(QStringLiteral("Form1"), 2);
    web->setFocus(Qt::TabFocusReason);
    // When the press is left out, the only event the label gets is the final release, which must
    // do nothing.
    if (pressedHere)
        sendKey(web, QEvent::KeyPress, key, text, false);
    // Repeats as X11 sends them, a release before each repeated press; Windows sends the presses
    // alone, which the same rule covers.
    for (int i = 0; i < repeats; ++i) {
        sendKey(web, QEvent::KeyRelease, key, text, true);
        sendKey(web, QEvent::KeyPress, key, text, true);
    }
    sendKey(web, QEvent::KeyRelease, key, text, false);
    QCOMPARE(program.opened.size(), opened);
    QCOMPARE(program.loaded(), QStringList{"Form1"});

    // The same keys on "Блокнот" open the notepad, as a click does.
    if (opened == 0)
        return;
    QLabel *notepad = program.item(QStringLiteral("Form1"), 4);
    notepad->setFocus(Qt::TabFocusReason);
    sendKey(notepad, QEvent::KeyPress, key, text, false);
    sendKey(notepad, QEvent::KeyRelease, key, text, false);
    QCOMPARE(program.loaded(), QStringList{"lumidary"});
}

void tst_keys::enterOnTheEditIconOpensTheEditor()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.writeFile(dayPath, "[10:00:00]\r\nold\r\n\r\n\r\n");
    QWidget *reader = open(program, QStringLiteral("readnote"));
    QVERIFY(reader);
    QWidget *icon = controlOf(program, QStringLiteral("readnote"), QStringLiteral("Picture1"));

    // Nothing chosen yet: the icon says so, as a click does.
    icon->setFocus(Qt::TabFocusReason);
    QTest::keyClick(icon, Qt::Key_Return);
    // The messages add up over the whole test, so the same count of one at the end proves that the
    // second press, with a day chosen, said nothing more.
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.loaded(), QStringList{"readnote"});

    // The first Down in the list chooses the day, and Enter on the icon edits it.
    QWidget *list = controlOf(program, QStringLiteral("readnote"), QStringLiteral("File1"));
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Down);
    icon->setFocus(Qt::TabFocusReason);
    QTest::keyClick(icon, Qt::Key_Space);
    QCOMPARE(program.loaded(), QStringList{"EditNote"});
    // The label's tag holds the name of the handed over day file, which shows that the editor got
    // the chosen day and didn't merely open.
    QCOMPARE(tag(controlOf(program, QStringLiteral("EditNote"), QStringLiteral("Label3"))),
             QStringLiteral("001. 02.04.2012"));
    QCOMPARE(program.messages.size(), 1);
}

void tst_keys::tabLeavesATextBoxAndKeepsItsTabs_data()
{
    // The control after the box in the Tab order: the first label, except in the reader, where the
    // edit icon comes between.
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("next");

    QTest::newRow("password") << "PassForm"
                              << "Label1(0)";
    QTest::newRow("new entry") << "addnote"
                               << "Label1(0)";
    QTest::newRow("editor") << "EditNote"
                            << "Label1(0)";
    QTest::newRow("notepad") << "lumidary"
                             << "Label1(0)";
    QTest::newRow("viewer") << "readnote"
                            << "Picture1";
}

void tst_keys::tabLeavesATextBoxAndKeepsItsTabs()
{
    QFETCH(QString, screen);
    QFETCH(QString, next);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    // The notepad loads a text with tabs in it; the editor gets one from the reader's file.
    program.writeFile(notePath, "a\tb\r\n\tc\r\n");
    const QByteArray day = "[10:00:00]\r\n\told\r\n\r\n\r\n";
    program.writeFile(dayPath, day);
    // The editor must come through the reader to have a day file; shown directly it would have no
    // text with a tab in it.
    QWidget *shown
        = screen == QLatin1String("EditNote") ? openEditor(program, day) : open(program, screen);
    QVERIFY(shown);
    QWidget *box = controlOf(program, screen, QStringLiteral("Text1"));
    if (screen == QLatin1String("readnote")) {
        // The viewer has a text only once a day is chosen, and the reader opens with the focus in
        // the list, so both are set up here. In the other screens the box has the focus from the
        // start.
        program.selectDayFile(0);
        box->setFocus(Qt::TabFocusReason);
    }
    QCOMPARE(QApplication::focusWidget(), box);
    // The password box is a QLineEdit and the others are TextBox, with different ways to read the
    // text. The cast to TextBox is unchecked, so a screen added to the rows must use one of these
    // two.
    const auto text = [box] {
        if (auto *line = qobject_cast<QLineEdit *>(box))
            return line->text();
        return static_cast<TextBox *>(box)->Text();
    };
    // Puts the cursor after the last character with nothing selected, so a Tab taken as input
    // would add to the text and show in the comparison.
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->end(false);
    else
        static_cast<TextBox *>(box)->moveCursor(QTextCursor::End);
    const QString before = text();
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(focusName(), next);
    QCOMPARE(text(), before);
    // The file ends in a line break that the box doesn't show: "a\tb\r\n\tc\r\n" on disk is
    // "a\tb\r\n\tc" here. The tabs inside must arrive unchanged.
    if (screen == QLatin1String("lumidary"))
        QCOMPARE(before, QStringLiteral("a\tb\r\n\tc"));
    if (screen == QLatin1String("EditNote"))
        QVERIFY(before.contains(QStringLiteral("\told")));
    QCOMPARE(program.loaded(), QStringList{screen});
}

void tst_keys::ctrlSDoesWhatTheFirstLabelDoes_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("after");

    QTest::newRow("new entry saves the entry")
        << "addnote" << dayPath << QByteArray("[12:30:00]\r\nkeys\r\n\r\n\r\n") << "news";
    // The box holds the day without its final line break, so "keys" typed at the end lands on the
    // last empty line, and saving puts one line break after it. Of the three breaks after "old",
    // two stay before "keys" and one follows it.
    QTest::newRow("editor saves the day file")
        << "EditNote" << dayPath << QByteArray("[10:00:00]\r\nold\r\n\r\nkeys\r\n") << "readnote";
    QTest::newRow("notepad saves and stays")
        << "lumidary" << notePath << QByteArray("keys\r\n") << "lumidary";
}

void tst_keys::ctrlSDoesWhatTheFirstLabelDoes()
{
    QFETCH(QString, screen);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, after);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *shown
        = screen == QLatin1String("EditNote") ? openEditor(program) : open(program, screen);
    QVERIFY(shown);
    auto *box = controlOf(program, screen, QStringLiteral("Text1"));
    QCOMPARE(QApplication::focusWidget(), box);
    // Typing has to go after the loaded text, or the expected bytes of the editor row wouldn't
    // match. For the empty boxes this makes no difference.
    static_cast<TextBox *>(box)->moveCursor(QTextCursor::End);
    // The clock's first tick gives the entry its header.
    if (screen == QLatin1String("addnote"))
        QTRY_COMPARE(controlOf(program, screen, QStringLiteral("Label2"))->property("text"),
                     QVariant(QStringLiteral("[12:30:00]")));
    QTest::keyClicks(box, QStringLiteral("keys"));
    // Sent to the box and not to the window, since that is where the focus is when a user has just
    // typed.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    program.settle();
    QCOMPARE(program.readFile(file), bytes);
    QCOMPARE(program.loaded(), QStringList{after});
    QVERIFY(program.messages.isEmpty());
}

void tst_keys::ctrlSHeldDownSavesOnce()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QVERIFY(open(program, QStringLiteral("lumidary")));
    auto *box
        = control<TextBox>(program.screen(QStringLiteral("lumidary")), QStringLiteral("Text1"));
    QTest::keyClicks(box, QStringLiteral("keys"));
    // A press without its release, not marked as a repeat. The file is checked straight after it,
    // so the save must happen on the press, unlike Enter on a label, where the test looks only
    // after the release.
    QTest::simulateEvent(box, true, Qt::Key_S, Qt::ControlModifier, QString(), false);
    QCOMPARE(program.readFile(notePath), QByteArray("keys\r\n"));
    // Another copy changes the note, so a second save would ask before writing over it.
    program.writeFile(notePath, "other\r\n");
    // Had the file been left alone, a repeated save would write the same "keys" again and go
    // unnoticed. With "other" in it, a repeat would either raise a question or change the bytes,
    // and both are checked below.
    for (int i = 0; i < 5; ++i)
        QTest::simulateEvent(box, true, Qt::Key_S, Qt::ControlModifier, QString(), true);
    QTest::simulateEvent(box, false, Qt::Key_S, Qt::ControlModifier, QString(), false);
    QVERIFY(program.questions.isEmpty());
    QCOMPARE(program.readFile(notePath), QByteArray("other\r\n"));
    // Pressed anew, the keys save again, and that save asks.
    QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier);
    // One question in all, from the new press only, and the typed text is still in the box after
    // it.
    QCOMPARE(program.questions.size(), 1);
    QCOMPARE(box->Text(), QStringLiteral("keys"));
}

void tst_keys::escapeChangesNothing_data()
{
    QTest::addColumn<QString>("screen");
    for (const char *screen :
         {"Form1", "PassForm", "addnote", "news", "readnote", "EditNote", "lumidary"})
        QTest::newRow(screen) << QString::fromLatin1(screen);
}

void tst_keys::escapeChangesNothing()
{
    QFETCH(QString, screen);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *shown
        = screen == QLatin1String("EditNote") ? openEditor(program) : open(program, screen);
    QVERIFY(shown);
    QWidget *focus = QApplication::focusWidget();
    // Screens without a text box get the letters as well, on the window or the list that has the
    // focus.
    QTest::keyClicks(focus, QStringLiteral("typed"));
    // The multi-line boxes and the password line keep their text under different properties. A
    // property the widget lacks reads as an empty string, so the sum works for either kind and for
    // a plain window.
    const QString typed
        = focus->property("plainText").toString() + focus->property("text").toString();
    // Taken after the typing, so the later comparison covers the Escape keys alone.
    const QByteArray files = program.snapshot();
    // Sent to the focused control and to the window itself, since either could react to it. The
    // events are then allowed to settle, so that a delayed unload or quit would show.
    QTest::keyClick(focus, Qt::Key_Escape);
    QTest::keyClick(shown, Qt::Key_Escape);
    program.settle();
    // Must come before the next check: if Escape had closed the screen, focus would point to a
    // deleted widget, and this comparison ends the test first.
    QCOMPARE(program.loaded(), QStringList{screen});
    QCOMPARE(focus->property("plainText").toString() + focus->property("text").toString(), typed);
    QCOMPARE(program.snapshot(), files);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.quits, 0);
}

void tst_keys::aClickLeavesTheFocusInTheBox_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("typed");
    // Both rows use a first label that leaves its screen loaded: the notepad saves and stays, and
    // a wrong password is refused. A label that changes the screen would take the box away with
    // it.
    QTest::newRow("notepad, save and go on") << "lumidary"
                                             << "note";
    QTest::newRow("password, a wrong one") << "PassForm"
                                           << "wrong";
}

// The user clicks a label and types on: the box must still have the keys.
void tst_keys::aClickLeavesTheFocusInTheBox()
{
    QFETCH(QString, screen);
    QFETCH(QString, typed);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QVERIFY(open(program, screen));
    QWidget *box = controlOf(program, screen, QStringLiteral("Text1"));
    QCOMPARE(QApplication::focusWidget(), box);
    ProgramFixture::typeInto(box, typed);
    // Index 0 is the first label of the screen. The focus is compared with the same box pointer
    // afterwards, so the screen has to be the same one and not a copy loaded anew.
    program.click(screen, 0);
    QCOMPARE(program.loaded(), QStringList{screen});
    QCOMPARE(QApplication::focusWidget(), box);
}

// Supplies main() with an application object and runs the slots above. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_keys)
#include "tst_keys.moc"
