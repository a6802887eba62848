#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Screen.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace shell;

class tst_controls : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void menuLabelsLookAsFocusableLabelsDo_data();
    void menuLabelsLookAsFocusableLabelsDo();
    void selectingAndCopyingLeaveAChosenLabelAlone();
    void aReleaseWithoutItsPressIsNoClick();
    void eachPressOfAnItemIsClickedOnceAndNoneDuringAnAction_data();
    void eachPressOfAnItemIsClickedOnceAndNoneDuringAnAction();
};

void tst_controls::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_controls::menuLabelsLookAsFocusableLabelsDo_data()
{
    QTest::addColumn<QString>("screen");
    // How item 0 is chosen: not at all, by the pointer, or by Tab.
    QTest::addColumn<QString>("chosen");

    for (const char *screen :
         {"Form1", "PassForm", "addnote", "news", "readnote", "EditNote", "lumidary"}) {
        for (const char *chosen : {"none", "pointer", "keys"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(screen, chosen)))
                << QString::fromLatin1(screen) << QString::fromLatin1(chosen);
    }
}

// The items draw their text themselves, without the text control a focusable QLabel builds: the
// pixels must stay those of such a label, in every look.
void tst_controls::menuLabelsLookAsFocusableLabelsDo()
{
    QFETCH(QString, screen);
    QFETCH(QString, chosen);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"),
                      "[10:00:00]\r\nold\r\n\r\n\r\n");
    QWidget *shown = program.Show(screen);
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    if (chosen == QLatin1String("pointer"))
        program.hover(screen, 0);
    else if (chosen == QLatin1String("keys"))
        program.item(screen, 0)->setFocus(Qt::TabFocusReason);

    const QList<PushLabel *> items = shown->findChildren<PushLabel *>();
    int compared = 0;
    for (PushLabel *item : items) {
        if (item->text().isEmpty())
            continue; // the reader's edit icon draws a picture
        QLabel reference(item->text());
        reference.setFocusPolicy(Qt::TabFocus);
        reference.setTextFormat(Qt::PlainText);
        reference.setAlignment(item->alignment());
        reference.setFrameStyle(item->frameStyle());
        reference.setLineWidth(item->lineWidth());
        reference.setFont(item->font());
        reference.setPalette(item->palette());
        reference.setAutoFillBackground(true);
        reference.resize(item->size());
        const QImage expected = reference.grab().toImage();
        QVERIFY2(reference.findChild<QObject *>(), "the reference drew through a text control");

        QCOMPARE(item->grab().toImage(), expected);
        QVERIFY2(item->children().isEmpty(), qPrintable(item->objectName()));
        ++compared;
    }
    QVERIFY(compared >= 2);
    if (chosen == QLatin1String("keys"))
        QCOMPARE(QApplication::focusWidget(), program.item(screen, 0));
}

// A label's own text control took these keys: the caption turned to a selection, in colours no
// item otherwise shows, and went to the clipboard.
void tst_controls::selectingAndCopyingLeaveAChosenLabelAlone()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QVERIFY(menu);
    QVERIFY(QTest::qWaitForWindowActive(menu));
    QLabel *item = program.item(QStringLiteral("Form1"), 3);
    item->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), item);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    const QImage chosen = item->grab().toImage();

    QTest::keySequence(item, QKeySequence::SelectAll);
    QCOMPARE(item->grab().toImage(), chosen);
    QTest::keySequence(item, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("Form1")});
}

// A press dropped while a save waited, or made on the screen the save left, ends with its release
// on an item of the screen now shown: that item must not act.
void tst_controls::aReleaseWithoutItsPressIsNoClick()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QVERIFY(menu && QTest::qWaitForWindowActive(menu));
    QLabel *add = program.item(QStringLiteral("Form1"), 0);
    QVERIFY(add);

    QTest::mouseRelease(add, Qt::LeftButton, {}, add->rect().center());
    QCoreApplication::processEvents();
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("Form1")});

    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    QTRY_COMPARE(program.loaded(), QStringList{QStringLiteral("PassForm")});
}

void tst_controls::eachPressOfAnItemIsClickedOnceAndNoneDuringAnAction_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("pointer") << "pointer";
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Space") << "Space";
    QTest::newRow("screen reader") << "screen reader";
}

// The menu's "Сайт автора" with no address set: an item whose action leaves the screen as it is.
void tst_controls::eachPressOfAnItemIsClickedOnceAndNoneDuringAnAction()
{
    QFETCH(QString, way);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    auto *menu = qobject_cast<Screen *>(program.Show(QStringLiteral("Form1")));
    QVERIFY(menu && QTest::qWaitForWindowActive(menu));
    auto *labels = menu->findChild<MenuLabels *>();
    QVERIFY(labels);
    QLabel *site = program.item(QStringLiteral("Form1"), 2);
    QVERIFY(site);
    QSignalSpy clicked(labels, &MenuLabels::clicked);

    const auto press = [&] {
        if (way == QLatin1String("pointer")) {
            QTest::mouseClick(site, Qt::LeftButton, {}, site->rect().center());
        } else if (way == QLatin1String("double-click")) {
            ProgramFixture::doubleClick(site);
        } else if (way == QLatin1String("screen reader")) {
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(site);
            QVERIFY(button && button->actionInterface());
            button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            site->setFocus(Qt::TabFocusReason);
            QTest::keyClick(site, way == QLatin1String("Enter") ? Qt::Key_Return : Qt::Key_Space);
        }
        // A screen reader's press comes queued.
        QCoreApplication::processEvents();
    };

    press();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.first().first().toInt(), 2);

    menu->act(press);
    QCoreApplication::processEvents();
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("Form1")});
}

QTEST_MAIN(tst_controls)
#include "tst_controls.moc"
