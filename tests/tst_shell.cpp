#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QLabel>
#include <QSettings>
#include <QTest>

using namespace shell;

namespace {

void compareColours(QLabel *label, const QColor &back, const QColor &fore)
{
    QVERIFY(label);
    QCOMPARE(backColor(label), back);
    QCOMPARE(foreColor(label), fore);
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
    void highlightInvertsOnlyTheItemUnderThePointer();
    void bannerClearsButOtherControlsKeepTheHighlight();
    void webPageItemHandsOverOnlyWebAddresses_data();
    void webPageItemHandsOverOnlyWebAddresses();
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
