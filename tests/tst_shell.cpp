#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QLabel>
#include <QSettings>
#include <QTest>

#include <cmath>

using namespace shell;

namespace {

void compareColours(QLabel *label, const QColor &back, const QColor &fore)
{
    QVERIFY(label);
    QCOMPARE(backColor(label), back);
    QCOMPARE(foreColor(label), fore);
}

// Contrast of two colours as the readability guidelines measure it, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

} // namespace

class tst_shell : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void showLoadsAFreshScreenAfterClose();
    void showRaisesALoadedScreenWithoutReload();
    void closeBoxEndsTheProgram();
    void closingTheLastScreenEndsTheProgram();
    void exitItemEndsAtOnce();
    void mainMenuIsAFixedToolWindowAtItsPlace();
    void mainMenuItemsStandInTheirOrder();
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

void tst_shell::cleanup()
{
    ProgramFixture::flushClosedScreens();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_shell::showLoadsAFreshScreenAfterClose()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    for (int visit = 0; visit < 3; ++visit) {
        QWidget *menu = program.Show(QStringLiteral("Form1"));
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->windowTitle(), QStringLiteral("Lumidary 1.0 (1050)"));
        QVERIFY(tag(menu).isEmpty());
        setTag(menu, QStringLiteral("kept"));
        program.Show(QStringLiteral("news")); // something else stays loaded meanwhile
        program.shell.Close(QStringLiteral("Form1"));
        QVERIFY(!program.screen(QStringLiteral("Form1")));
    }
    QCOMPARE(program.quits, 0);
}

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
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.snapshot(), before);
    QVERIFY(!program.Show(QStringLiteral("Form1")));
}

void tst_shell::closingTheLastScreenEndsTheProgram()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    program.shell.Close(QStringLiteral("Form1"));
    QCOMPARE(program.quits, 1);
    program.shell.Close(QStringLiteral("Form1"));
    QCOMPARE(program.quits, 1);
}

void tst_shell::exitItemEndsAtOnce()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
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
    QCOMPARE(menu->minimumSize(), menu->maximumSize());
    const Qt::WindowFlags flags = menu->windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(menu->palette().color(QPalette::Window), white);
    QVERIFY(!menu->windowIcon().isNull());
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
    const int topOf[] = {80, 104, 152, 176, 128};
    for (int i = 0; i < 5; ++i) {
        QLabel *label = program.item(QStringLiteral("Form1"), i);
        QVERIFY(label);
        QCOMPARE(label->text(), captions.at(i));
        QCOMPARE(label->geometry(), QRect(16, topOf[i], 265, 17));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QCOMPARE(label->frameShape(), QFrame::Box);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
    }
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
    QCOMPARE(systemWindowTextColour(), black);
    // The selected day file stands out, and its name can be read.
    QVERIFY(contrast(palette.color(QPalette::Highlight), white) > 3);
    QVERIFY(contrast(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText))
            >= 3);
    // The reader's hint is disabled and must stay readable on its light yellow.
    const QColor disabled = palette.color(QPalette::Disabled, QPalette::Text);
    QVERIFY(disabled != palette.color(QPalette::Active, QPalette::Text));
    QVERIFY2(contrast(disabled, bgr(0x00C0FFFF)) >= 4.5,
             qPrintable(QString::number(contrast(disabled, bgr(0x00C0FFFF)))));
}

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
    for (int i = 0; i < items; ++i) {
        QLabel *label = program.item(screen, i);
        compareColours(label, white, black);
        // What is drawn inside the border, before any pointer movement.
        QCOMPARE(label->grab().toImage().pixelColor(4, 4), white);
    }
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
    ProgramFixture::moveOver(menu->findChild<QLabel *>(QStringLiteral("Label3")));
    compareColours(program.item(QStringLiteral("Form1"), 4), black, white);

    ProgramFixture::moveOver(menu->findChild<QLabel *>(QStringLiteral("Image1")));
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i), white, black);

    program.hover(QStringLiteral("Form1"), 2);
    ProgramFixture::moveOver(menu, QPoint(3, 3)); // the background
    for (int i = 0; i < 5; ++i)
        compareColours(program.item(QStringLiteral("Form1"), i), white, black);
}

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
        QSettings settings(program.path(QStringLiteral("lumidary.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("web/url"), setting);
    }
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 2);
    QCOMPARE(program.opened.size(), handedOver ? 1 : 0);
    if (handedOver)
        QCOMPARE(program.opened.first(), QUrl(setting));
    QCOMPARE(program.loaded(), QStringList{"Form1"});
    QVERIFY(program.screen(QStringLiteral("Form1"))->isVisible());
    QVERIFY(program.messages.isEmpty());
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
    QWidget *target = isIndex ? program.item(screen, index) : shown->findChild<QWidget *>(control);
    QVERIFY(target);
    ProgramFixture::doubleClick(target);
    // The web page handed over once, or the explanation shown once.
    QCOMPARE(program.opened.size() + program.messages.size(), 1);
    QCOMPARE(program.loaded(), QStringList{screen});

    // A click after the double-click is a click again.
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(program.opened.size() + program.messages.size(), 2);
}

void tst_shell::notepadItemLeavesTheMenu()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 4);
    QCOMPARE(program.loaded(), QStringList{"lumidary"});
    QVERIFY(program.screen(QStringLiteral("lumidary"))->isVisible());
}

QTEST_MAIN(tst_shell)
#include "tst_shell.moc"
