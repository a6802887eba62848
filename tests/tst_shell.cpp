/*
 * Drives the program's screens as a user would and checks what comes of it. Each test builds its
 * own ProgramFixture, which opens screens by name, passes on clicks, pointer moves and typing, and
 * records quits, messages, questions, opened addresses and loaded screens instead of letting them
 * take effect. The tests then compare those records, the widgets' state and, where files matter, a
 * snapshot taken before and after. Tests with a _data partner run once per row. Order matters
 * within a test: the fixture comes first, files and settings are written before the screen that
 * reads them, and a snapshot is taken just before the step it judges.
 */
#include "ProgramFixture.h"

#include "shell/Application.h"
#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <cmath>

using namespace shell;

namespace {

// A failed check here returns from this helper only: the test is marked failed, but the calling
// test goes on to its next line. The label is checked first so that a missing item is reported
// rather than passed on as null.
void compareColours(QLabel *label, const QColor &back, const QColor &fore)
{
    QVERIFY(label);
    QCOMPARE(backColor(label), back);
    QCOMPARE(foreColor(label), fore);
}

// Contrast of two colours as the readability guidelines measure it, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    // Weighted sum of the linear channels; the three weights add up to 1, so white gives 1 and
    // black 0.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            // Undoes the sRGB curve: a straight line for the darkest values, a power above it. The
            // two branches meet at about 0.00304, so there is no jump at the limit.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The added 0.05 keeps the divisor above zero. White on black gives 1.05 / 0.05 = 21, the top
    // of the range, and equal colours give 1.
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter.
    return la > lb ? la / lb : lb / la;
}

// Compared character for character with the question asked, so a change of wording in the program
// must be made here too.
const QString closeQuestion
    = QStringLiteral("Введённый текст не сохранён. Закрыть программу без сохранения?");

} // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data only fills
// the rows for the slot of the same name, so the two names must be changed together.
class tst_shell : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void showLoadsAFreshScreenAfterClose();
    void showRaisesALoadedScreenWithoutReload();
    void closeBoxEndsTheProgram();
    void closeBoxAsksOnlyForTypedTextNotSaved_data();
    void closeBoxAsksOnlyForTypedTextNotSaved();
    void closingTheLastScreenEndsTheProgram();
    void exitItemEndsAtOnce();
    void mainMenuIsAFixedToolWindowAtItsPlace();
    void mainMenuItemsStandInTheirOrder();
    void creditsFitTheirLabel();
    void screenOffTheDesktopMovesIntoItsFreeArea_data();
    void screenOffTheDesktopMovesIntoItsFreeArea();
    void minimisedScreenIsRestoredAtOnce();
    void coloursAreTheLightOnesWhateverTheTheme();
    void freshItemsShowTheBaseColour_data();
    void freshItemsShowTheBaseColour();
    void highlightInvertsOnlyTheItemUnderThePointer();
    void bannerClearsButOtherControlsKeepTheHighlight();
    void webPageItemHandsOverOnlyWebAddresses_data();
    void webPageItemHandsOverOnlyWebAddresses();
    void doubleClickActsOnce_data();
    void doubleClickActsOnce();
    void notepadItemLeavesTheMenu();
};

// QTest calls this after each test and after each data row, when the test's own fixture has gone
// out of scope, so a screen that outlives its program is caught at the row that left it.
void tst_shell::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

// Three visits, because a leftover of the first can only be seen from the second on.
void tst_shell::showLoadsAFreshScreenAfterClose()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    for (int visit = 0; visit < 3; ++visit) {
        QWidget *menu = program.Show(QStringLiteral("Form1"));
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->windowTitle(), QStringLiteral("Lumidary 1.0 (1050)"));
        // The last visit set this tag to "kept"; an empty one shows that the screen was built
        // anew.
        QVERIFY(tag(menu).isEmpty());
        setTag(menu, QStringLiteral("kept"));
        // Closing the only loaded screen ends the program, so without this one the Close below
        // would count as a quit.
        program.Show(QStringLiteral("news")); // something else stays loaded meanwhile
        program.shell.Close(QStringLiteral("Form1"));
        QVERIFY(!program.screen(QStringLiteral("Form1")));
    }
    QCOMPARE(program.quits, 0);
}

// The same pointer and a single entry in the loaded list show that the second Show reuses the
// widget instead of building another.
void tst_shell::showRaisesALoadedScreenWithoutReload()
{
    ProgramFixture program;
    QWidget *first = program.Show(QStringLiteral("Form1"));
    QWidget *again = program.Show(QStringLiteral("Form1"));
    QCOMPARE(again, first);
    QCOMPARE(again->windowTitle(), QStringLiteral("Lumidary 1.0 (1050)"));
    QCOMPARE(program.loaded(), QStringList{"Form1"});
}

void tst_shell::closeBoxEndsTheProgram()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    const QByteArray before = program.snapshot();
    program.screen(QStringLiteral("Form1"))->close();
    // The fixture counts the quit rather than ending the process, so the test can go on and look
    // at what is left.
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.snapshot(), before);
    // Once the program has ended, a further Show yields no screen.
    QVERIFY(!program.Show(QStringLiteral("Form1")));
}

// An empty "typed" means that nothing is typed at all. "saved" clicks the screen's item 0 after
// typing, which only the notepad rows use.
void tst_shell::closeBoxAsksOnlyForTypedTextNotSaved_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("saved"); // the notepad's item 0 after typing
    QTest::addColumn<bool>("asks");
    QTest::newRow("menu") << "Form1"
                          << "" << false << false;
    // A typed password is not text to be kept, so closing does not ask about it.
    QTest::newRow("password typed") << "PassForm"
                                    << "123" << false << false;
    QTest::newRow("reader") << "readnote"
                            << "" << false << false;
    QTest::newRow("after save") << "news"
                                << "" << false << false;
    QTest::newRow("empty entry") << "addnote"
                                 << "" << false << false;
    QTest::newRow("entry typed") << "addnote"
                                 << "Сорок строк" << false << true;
    // A lone line break shows no characters but still counts as typed text.
    QTest::newRow("entry of one line break") << "addnote"
                                             << "\n"
                                             << false << true;
    QTest::newRow("editor as loaded") << "EditNote"
                                      << "" << false << false;
    QTest::newRow("editor changed") << "EditNote"
                                    << "ещё" << false << true;
    QTest::newRow("notepad as loaded") << "lumidary"
                                       << "" << false << false;
    QTest::newRow("notepad changed") << "lumidary"
                                     << "ещё" << false << true;
    QTest::newRow("notepad changed and saved") << "lumidary"
                                               << "ещё" << true << false;
    // The code page has no such character, so the save is refused and the text still counts as not
    // saved.
    QTest::newRow("notepad save refused") << "lumidary"
                                          << "☺" << true << true;
}

void tst_shell::closeBoxAsksOnlyForTypedTextNotSaved()
{
    QFETCH(QString, screen);
    QFETCH(QString, typed);
    QFETCH(bool, saved);
    QFETCH(bool, asks);
    ProgramFixture program;
    // Gives the reader one day file, which is the entry 0 that the editor row opens, and the
    // notepad a note to load.
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "[10:00:00]\r\nT1\r\n");
    program.writeFile(QStringLiteral("date/notes/note"), "note\r\n");
    // The editor is reached through the reader here, so that it holds the text of a day file when
    // it is closed.
    if (screen == QLatin1String("EditNote")) {
        program.Show(QStringLiteral("readnote"));
        program.openEditorFromReader(0);
    } else {
        program.Show(screen);
    }
    QWidget *shown = program.screen(screen);
    QVERIFY(shown);
    // Taken as a plain QWidget because the rows differ in what they have under this name; only the
    // rows that ask need it to be a TextBox, and that is checked further down.
    QWidget *box = control<QWidget>(shown, QStringLiteral("Text1"));
    if (!typed.isEmpty())
        ProgramFixture::typeInto(box, typed);
    if (saved)
        program.click(screen, 0);
    // Taken after typing and saving, so that a later difference can come only from closing.
    const QByteArray before = program.snapshot();

    // Escape, Enter and the default button all answer "Нет": the screen and its text stay.
    program.answer = false;
    shown->close();
    // These rows end at the first close, and the screen is gone with it; nothing below could use
    // it any more.
    if (!asks) {
        QVERIFY(program.questions.isEmpty());
        QCOMPARE(program.quits, 1);
        QVERIFY(program.loaded().isEmpty());
        QCOMPARE(program.snapshot(), before);
        return;
    }
    QCOMPARE(program.questions.size(), 1);
    QCOMPARE(program.questions.first().text, closeQuestion);
    QCOMPARE(program.questions.first().title, QStringLiteral("Lumidary"));
    // The screen stands alone here: the reader that opened the editor is not loaded behind it.
    QCOMPARE(program.loaded(), QStringList{screen});
    QVERIFY(shown->isVisible());
    auto *text = qobject_cast<TextBox *>(box);
    QVERIFY(text);
    // The box gives its breaks as CR LF, so the typed "\n" is looked for as "\r\n". The test is
    // for containing, as the editor and the notepad hold loaded text besides. The copy keeps
    // replace from changing typed itself.
    QVERIFY2(
        text->Text().contains(QString(typed).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))),
        qUtf8Printable(text->Text()));
    QCOMPARE(program.quits, 0);

    // "Да" ends the program as the close box always did, writing nothing.
    program.answer = true;
    shown->close();
    // Having answered once does not silence the question: the second close asks again.
    QCOMPARE(program.questions.size(), 2);
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.snapshot(), before);
}

void tst_shell::closingTheLastScreenEndsTheProgram()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    program.shell.Close(QStringLiteral("Form1"));
    QCOMPARE(program.quits, 1);
    // Nothing is loaded any more, and closing the same name again must not count a second quit.
    program.shell.Close(QStringLiteral("Form1"));
    QCOMPARE(program.quits, 1);
}

void tst_shell::exitItemEndsAtOnce()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    // Index 3 is the item with the caption "Выйти".
    program.click(QStringLiteral("Form1"), 3);
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
    QVERIFY(program.messages.isEmpty());
}

void tst_shell::mainMenuIsAFixedToolWindowAtItsPlace()
{
    ProgramFixture program;
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QCOMPARE(menu->geometry(), QRect(341, 259, 297, 244));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(menu->minimumSize(), menu->maximumSize());
    const Qt::WindowFlags flags = menu->windowFlags();
    // The type is several bits wide and Qt::Tool shares some of them with other window types, so
    // the masked value is compared as a whole; testing for a set bit would also accept an ordinary
    // window.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(menu->palette().color(QPalette::Window), white);
    // The icon follows the first frame.
    shell::setWindowIconAfterFirstFrame(menu);
    // The icon arrives from the event loop, so the check is repeated until it holds or the time
    // runs out.
    QTRY_VERIFY(!menu->windowIcon().isNull());
}

void tst_shell::mainMenuItemsStandInTheirOrder()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    const QStringList captions = {"Добавить запись в ежедневник",
                                  "Посмотреть записи в ежедневнике",
                                  "Сайт автора",
                                  "Выйти",
                                  "Блокнот"};
    // The index is not the place on the screen. Sorted, the tops run 80, 104, 128, 152, 176, in
    // steps of 24, so item 4, the notepad, stands third, between items 1 and 2.
    const int topOf[] = {80, 104, 152, 176, 128};
    for (int i = 0; i < 5; ++i) {
        QLabel *label = program.item(QStringLiteral("Form1"), i);
        QVERIFY(label);
        QCOMPARE(label->text(), captions.at(i));
        QCOMPARE(label->geometry(), QRect(16, topOf[i], 265, 17));
        QCOMPARE(label->focusPolicy(), Qt::TabFocus);
        QCOMPARE(label->frameShape(), QFrame::Box);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }
}

void tst_shell::creditsFitTheirLabel()
{
    ProgramFixture program;
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    auto *credits = menu->findChild<QLabel *>(QStringLiteral("Label3"));
    QVERIFY(credits);
    QCOMPARE(credits->text(), QStringLiteral("Ваши записи — простые текстовые файлы"));
    // Measured in the label's own font against the room inside its frame; a longer text or a wider
    // font would be cut off.
    QVERIFY(QFontMetrics(credits->font()).horizontalAdvance(credits->text())
            <= credits->contentsRect().width());
}

void tst_shell::screenOffTheDesktopMovesIntoItsFreeArea_data()
{
    // The test platform's desktop is 800 x 800 pixels and draws a frame of 2 pixels around the
    // main menu's 297 x 244.
    QTest::addColumn<QPoint>("placed");
    QTest::addColumn<QPoint>("shown");
    QTest::newRow("fits where laid out") << QPoint(341, 259) << QPoint(341, 259);
    QTest::newRow("frame touches the far corner") << QPoint(501, 554) << QPoint(501, 554);
    QTest::newRow("past the right and bottom edges") << QPoint(700, 700) << QPoint(501, 554);
    // 555 + 244 + 2 = 801 is one pixel too many, so the window moves up by one and keeps its 341
    // across.
    QTest::newRow("frame past the bottom edge") << QPoint(341, 555) << QPoint(341, 554);
    QTest::newRow("past the left and top edges") << QPoint(-40, -30) << QPoint(2, 2);
}

void tst_shell::screenOffTheDesktopMovesIntoItsFreeArea()
{
    QFETCH(QPoint, placed);
    QFETCH(QPoint, shown);
    ProgramFixture program;
    // Load builds the screen without showing it, so that it can be put elsewhere before Show
    // decides on its place.
    QWidget *menu = program.shell.Load(QStringLiteral("Form1"));
    // The expected points hold only for this desktop; on another the test stops here instead of
    // failing on odd numbers below.
    QCOMPARE(menu->screen()->availableGeometry(), QRect(0, 0, 800, 800));
    menu->setGeometry(QRect(placed, menu->size()));
    program.shell.Show(QStringLiteral("Form1"));
    // Placed before it shows with the frame the last screen had, and once more when its own
    // frame is known; moved, never resized.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTRY_COMPARE(menu->geometry(), QRect(shown, QSize(297, 244)));
}

void tst_shell::minimisedScreenIsRestoredAtOnce()
{
    ProgramFixture program;
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    // The window has to be on the screen before it is minimised, or the change of state would not
    // be one the user could make.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!menu->isMinimized());
    QVERIFY(menu->isVisible());
    QCOMPARE(program.loaded(), QStringList{"Form1"});
}

void tst_shell::coloursAreTheLightOnesWhateverTheTheme()
{
    ProgramFixture program;
    const QPalette palette = QApplication::palette();
    QCOMPARE(palette.color(QPalette::Base), white);
    QCOMPARE(palette.color(QPalette::Window), white);
    QCOMPARE(palette.color(QPalette::Text), black);
    QCOMPARE(palette.color(QPalette::WindowText), black);
    QCOMPARE(systemWindowColour(), white);
    // The tests of highlighting rest on these two: they compare with the system colours at first
    // and with plain white and black later.
    QCOMPARE(systemWindowTextColour(), black);
    // The selected day file stands out, and its name can be read.
    QVERIFY(contrast(palette.color(QPalette::Highlight), white) > 3);
    QVERIFY(contrast(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText))
            >= 3);
    // The reader's hint is disabled and must stay readable on its light yellow.
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    QVERIFY(disabled != palette.color(QPalette::Active, QPalette::Text));
    // The number reads blue, green, red from its high end: C0, FF, FF is full red and green with
    // less blue, a light yellow. The ratio is printed when the check fails.
    QVERIFY2(contrast(disabled, bgr(0x00C0FFFF)) >= 4.5,
             qUtf8Printable(QString::number(contrast(disabled, bgr(0x00C0FFFF)))));
}

// The count is how many items are looked at, from index 0 up; a number above what the screen has
// fails on the missing label.
void tst_shell::freshItemsShowTheBaseColour_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("items");
    QTest::newRow("main menu") << "Form1" << 5;
    QTest::newRow("password") << "PassForm" << 2;
    QTest::newRow("add screen") << "addnote" << 2;
    QTest::newRow("after save") << "news" << 2;
    QTest::newRow("reader") << "readnote" << 2;
    QTest::newRow("editor") << "EditNote" << 2;
    QTest::newRow("notepad") << "lumidary" << 3;
}

void tst_shell::freshItemsShowTheBaseColour()
{
    QFETCH(QString, screen);
    QFETCH(int, items);
    ProgramFixture program;
    QWidget *shown = program.Show(screen);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // Each item is checked twice, by the colours it reports and by what it paints, since a style
    // could paint something other than the label's own colour.
    for (int i = 0; i < items; ++i) {
        QLabel *label = program.item(screen, i);
        compareColours(label, white, black);
        // What is drawn inside the border, before any pointer movement.
        QCOMPARE(label->grab().toImage().pixelColor(4, 4), white);
    }
    // Only some of the screens have this icon; the others pass by.
    if (auto *icon = shown->findChild<QLabel *>(QStringLiteral("Picture1")))
        QCOMPARE(backColor(icon), white);
}

void tst_shell::highlightInvertsOnlyTheItemUnderThePointer()
{
    ProgramFixture program;
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i),
                       systemWindowColour(),
                       systemWindowTextColour());

    // Item 1 is passed over on the way to item 0, so the loop below also shows that the old
    // highlight is taken back when the pointer moves on.
    program.hover(QStringLiteral("Form1"), 1);
    program.hover(QStringLiteral("Form1"), 0);
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i),
                       i == 0 ? black : white,
                       i == 0 ? white : black);
}

void tst_shell::bannerClearsButOtherControlsKeepTheHighlight()
{
    ProgramFixture program;
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    program.hover(QStringLiteral("Form1"), 4);
    // The credits label leaves the highlight alone, unlike the banner and the bare background
    // further down.
    ProgramFixture::moveOver(menu->findChild<QLabel *>(QStringLiteral("Label3")));
    compareColours(program.item(QStringLiteral("Form1"), 4), black, white);

    ProgramFixture::moveOver(menu->findChild<QLabel *>(QStringLiteral("Image1")));
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i), white, black);

    program.hover(QStringLiteral("Form1"), 2);
    // The items start 16 pixels in and 80 down, so this point touches none of them.
    ProgramFixture::moveOver(menu, QPoint(3, 3)); // the background
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i), white, black);
}

// An empty setting means that no settings file is written at all, which is a different case from a
// refused address: the one stays silent, the other brings a message.
void tst_shell::webPageItemHandsOverOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("https") << "https://www.example.com/lumidary/" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("a program") << "/usr/bin/xterm" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("no setting") << "" << false;
}

void tst_shell::webPageItemHandsOverOnlyWebAddresses()
{
    QFETCH(QString, setting);
    QFETCH(bool, handedOver);
    ProgramFixture program;
    if (!setting.isEmpty()) {
        // The inner scope matters: QSettings writes its file at the latest when it is destroyed,
        // and that must happen before the menu is opened.
        QSettings settings(program.path(QStringLiteral("lumidary.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("web/url"), setting);
    }
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 2);
    QCOMPARE(program.opened.size(), handedOver ? 1 : 0);
    if (handedOver)
        QCOMPARE(program.opened.first(), QUrl(setting));
    // Whatever became of the address, the menu stays loaded and on the screen.
    QCOMPARE(program.loaded(), QStringList{"Form1"});
    QVERIFY(program.screen(QStringLiteral("Form1"))->isVisible());
    // A refused address says why; no address at all says nothing.
    QCOMPARE(program.messages.size(), handedOver || setting.isEmpty() ? 0 : 1);
}

void tst_shell::doubleClickActsOnce_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("control"); // a menu label's index, or a control's name
    QTest::newRow("web page item") << "Form1"
                                   << "2";
    QTest::newRow("edit icon, nothing selected") << "readnote"
                                                 << "Picture1";
}

void tst_shell::doubleClickActsOnce()
{
    QFETCH(QString, screen);
    QFETCH(QString, control);
    ProgramFixture program;
    program.allowPassword(QStringLiteral("123456")); // the settings name the web page
    QWidget *shown = program.Show(screen);
    bool isIndex = false;
    const int index = control.toInt(&isIndex);
    // toInt fails on a name such as "Picture1" and clears isIndex; the index is then 0 and is not
    // used.
    QWidget *target = isIndex ? program.item(screen, index) : shown->findChild<QWidget *>(control);
    QVERIFY(target);
    ProgramFixture::doubleClick(target);
    // The web page handed over once, or the explanation shown once.
    QCOMPARE(program.opened.size() + program.messages.size(), 1);
    // With nothing selected the edit icon explains itself and opens no editor, so the screen is
    // still the only one.
    QCOMPARE(program.loaded(), QStringList{screen});

    // A click after the double-click is a click again.
    QTest::mouseClick(target, Qt::LeftButton);
    // Adding both counts lets one check serve both rows: each has one of the two at 1 and the
    // other at 0 before, and 2 in all now.
    QCOMPARE(program.opened.size() + program.messages.size(), 2);
}

void tst_shell::notepadItemLeavesTheMenu()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 4);
    // The notepad alone is listed, so the menu was closed and not just hidden behind it.
    QCOMPARE(program.loaded(), QStringList{"lumidary"});
    QVERIFY(program.screen(QStringLiteral("lumidary"))->isVisible());
}

// Widgets need the QApplication this macro creates. The class with Q_OBJECT stands in a source
// file, so its moc output has to be included below it.
QTEST_MAIN(tst_shell)
#include "tst_shell.moc"
