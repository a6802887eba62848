#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/MenuLabels.h"
#include "shell/Screen.h"
#include "shell/StaticTextBox.h"
#include "shell/TextBox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <functional>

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
    void fileNamesLookAsDrawTextDrawsThem_data();
    void fileNamesLookAsDrawTextDrawsThem();
    void staticTextBoxLooksAsADisabledTextBox_data();
    void staticTextBoxLooksAsADisabledTextBox();
    void standInLooksAsTheBoxItStandsFor_data();
    void standInLooksAsTheBoxItStandsFor();
    void groupFrameLooksAsAGroupBox_data();
    void groupFrameLooksAsAGroupBox();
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

    // Seven screens by three ways of choosing give 21 rows, with names such as "news keys".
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
        // Font, palette, frame and alignment are copied from the item in its present look, so a
        // chosen item is compared with a label in the same colours. The test is about how the text
        // is drawn, not which colours are picked.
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
        // The text control is a child object of the label. Without this check the reference might
        // have drawn its text directly, and equal pixels would prove nothing.
        QVERIFY2(reference.findChild<QObject *>(), "the reference drew through a text control");

        QCOMPARE(item->grab().toImage(), expected);
        QVERIFY2(item->children().isEmpty(), qPrintable(item->objectName()));
        ++compared;
    }
    // Items without text are skipped, so a screen where none had any would otherwise pass with
    // nothing compared.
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
    // Taken after the focus is set, so the baseline is the chosen look.
    const QImage chosen = item->grab().toImage();

    QTest::keySequence(item, QKeySequence::SelectAll);
    QCOMPARE(item->grab().toImage(), chosen);
    // Select-all comes first because a copy with nothing selected would leave the clipboard as it
    // was anyway.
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

void tst_controls::fileNamesLookAsDrawTextDrawsThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The list's rows are 17 pixels high; a font or a scale may make them even.
    for (const int height : {17, 16, 13}) {
        const auto row = [height](const char *what, const QString &name, int width) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1, %2 high").arg(QLatin1String(what)).arg(height)))
                << name << width << height;
        };
        row("a day file", QStringLiteral("001. 02.04.2012"), 90);
        // Past day 999 the scroll bar cuts the name short.
        row("a day file cut short", QStringLiteral("1000. 28.12.2014"), 60);
        row("a name that just fits", QStringLiteral("999. 27.12.2014"), 78);
        row("letters of other scripts", QStringLiteral("012. Среда שלום"), 90);
        row("right to left first", QStringLiteral("שלום 001"), 90);
        row("a trailing space", QStringLiteral("001. 02.04.2012 "), 90);
        row("a tab and a break", QStringLiteral("001.\t02.04\n2012"), 90);
        row("a line separator", QStringLiteral("001.%1 2012").arg(QChar(QChar::LineSeparator)), 90);
    }
}

// The list draws each name from a layout it keeps: the pixels must be those drawText() gives.
void tst_controls::fileNamesLookAsDrawTextDrawsThem()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);

    FileListBox list(nullptr, QStringLiteral("File1"));
    const auto drawn = [&](const std::function<void(QPainter &, const QRect &)> &draw) {
        QImage image(width + 8, height + 8, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(list.font());
        painter.setPen(Qt::black);
        draw(painter, QRect(4, 4, width, height));
        return image;
    };
    const QImage expected = drawn([&](QPainter &painter, const QRect &rect) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    });
    // Twice: the second time from the layout kept.
    for (int time = 0; time < 2; ++time) {
        const QImage image = drawn([&](QPainter &painter, const QRect &rect) {
            FileListBox::drawName(&painter, rect, name);
        });
        QCOMPARE(image, expected);
    }
}

// A control as its window shows it: drawn anew into the window's own pixels, and read back.
static QImage inWindow(QWidget *control)
{
    control->repaint();
    QPaintDevice *pixels = control->window()->backingStore()->paintDevice();
    if (pixels->devType() != QInternal::Image)
        return {};
    const auto *image = static_cast<const QImage *>(pixels);
    const qreal ratio = image->devicePixelRatio();
    const QRect at(control->mapTo(control->window(), QPoint()), control->size());
    return image->copy(QRect(at.topLeft() * ratio, at.size() * ratio));
}

void tst_controls::staticTextBoxLooksAsADisabledTextBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");

    const QString hint = QStringLiteral("<<= • Hint! Если нажать по значку, то можно \r\n"
                                        "редактировать текст, введенный в верхнее поле!\r\n");
    const QSize hintSize = twipsRect(0, 0, 4095, 525).size();
    const auto row = [](const char *what, const QString &text, QSize size, bool dark) {
        QTest::newRow(what) << text << size << dark;
    };
    row("the reader's hint", hint, hintSize, false);
    row("the hint under a dark palette", hint, hintSize, true);
    row("lines wrapped at words and within one",
        QStringLiteral("слово ").repeated(12)
            + QStringLiteral("Оченьдлинноесловобезпробеловкотороенеумещается"),
        QSize(120, 90),
        false);
    row("lines taller than the box",
        QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf"),
        QSize(80, 40),
        false);
    row("tabs, trailing spaces and other scripts",
        QStringLiteral("\tшалом שלום   \r\n\r\n   x\t\ty"),
        QSize(200, 60),
        false);
    row("nothing", QString(), hintSize, false);
}

// The reader's hint is drawn without a text box: the pixels must stay those of the disabled text
// box it stands for, whatever wraps, overflows or stands in its lines.
void tst_controls::staticTextBoxLooksAsADisabledTextBox()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(bool, dark);

    QWidget window;
    window.setFont(msSansSerif());
    if (dark) {
        QPalette palette = window.palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, QColor(0x30, 0x30, 0x30));
            palette.setColor(group, QPalette::Base, QColor(0x20, 0x20, 0x20));
            palette.setColor(group, QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
            palette.setColor(group, QPalette::Light, QColor(0x50, 0x50, 0x50));
            palette.setColor(group, QPalette::Dark, QColor(0x10, 0x10, 0x10));
        }
        palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x90, 0x90, 0x90));
        window.setPalette(palette);
    }
    window.resize(size.width() * 2 + 30, size.height() + 20);
    auto *box = new TextBox(&window, QStringLiteral("Text2"), TextBox::NoScrollBar);
    box->setFirstText(text);
    auto *drawn = new StaticTextBox(&window, QStringLiteral("Text2"), text);
    for (QWidget *each : {static_cast<QWidget *>(box), static_cast<QWidget *>(drawn)}) {
        if (!dark)
            setBackColor(each, bgr(0x00C0FFFF));
        each->setEnabled(false);
    }
    box->setGeometry(QRect(QPoint(10, 10), size));
    // Both on even pixels, which fall on whole device pixels at a scale of one and a half too.
    drawn->setGeometry(QRect(QPoint((size.width() + 21) / 2 * 2, 10), size));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Twice: the second time from the pictures kept.
    QCOMPARE(inWindow(drawn), inWindow(box));
    QCOMPARE(inWindow(drawn), inWindow(box));
    // Laid out again at another width, as the box would be.
    box->resize(size.width() - 17, size.height());
    drawn->resize(size.width() - 17, size.height());
    QCOMPARE(inWindow(drawn), inWindow(box));
}

void tst_controls::standInLooksAsTheBoxItStandsFor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("scrollBar");
    QTest::addColumn<bool>("windowActive");

    const QString instruction
        = QStringLiteral("Выберите из списка слева дату и в это текстовое поле \r\n"
                         "выведется полное сведение о ведении ежедневника \r\n"
                         "в этот день.\r\n");
    const auto row
        = [](const char *what, const QString &text, bool centred, bool scrollBar, bool active) {
              QTest::newRow(what) << text << centred << scrollBar << active;
          };
    row("the reader's viewer as it opens", instruction, true, true, true);
    row("the viewer in a window in the background", instruction, true, true, false);
    row("lines wrapped, centred", QStringLiteral("слово ").repeated(40), true, true, true);
    row("left, without a scroll bar", instruction, false, false, true);
    // The box would move its scroll bar for this one: the box itself shows it.
    row("more lines than the box shows",
        QStringLiteral("строка\r\n").repeated(40),
        true,
        true,
        true);
}

// The reader's viewer is drawn by a stand-in until it is used: its pixels must be those of the
// box, shown, in its place.
void tst_controls::standInLooksAsTheBoxItStandsFor()
{
    QFETCH(QString, text);
    QFETCH(bool, centred);
    QFETCH(bool, scrollBar);
    QFETCH(bool, windowActive);

    QWidget window;
    window.setFont(msSansSerif());
    window.resize(660, 400);
    const auto make = [&](int left) {
        auto *box = new TextBox(&window,
                                QStringLiteral("Text1"),
                                scrollBar ? TextBox::VerticalScrollBar : TextBox::NoScrollBar);
        box->setCentred(centred);
        box->setLocked(true);
        box->setFirstText(text);
        box->setGeometry(twipsRect(left, 240, 4575, 5535));
        return box;
    };
    TextBox *box = make(0);
    auto *standIn = new StaticTextBox(make(4800));
    QWidget other;
    // The pointer away from the box: under it, the box itself is brought in.
    window.move(100, 100);
    QCursor::setPos(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // As in the reader, where the list has the keys.
    window.setFocus();
    if (windowActive) {
        QVERIFY(QTest::qWaitForWindowActive(&window));
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    if (text.count(u'\n') > 20) {
        QTRY_VERIFY(!standIn->standsIn());
        QVERIFY(!standIn->isVisible());
        QVERIFY(window.findChildren<TextBox *>().last()->isVisible());
        return;
    }
    QVERIFY(standIn->isVisible() && standIn->standsIn());

    // Twice: the second time from the pictures kept.
    QCOMPARE(inWindow(standIn), inWindow(box));
    QCOMPARE(inWindow(standIn), inWindow(box));
}

QTEST_MAIN(tst_controls)
void tst_controls::groupFrameLooksAsAGroupBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("dark");

    const QSize reader = twipsRect(120, 120, 1695, 4935).size();
    QTest::newRow("the reader's frame")
        << QStringLiteral("Файлы по датам") << reader << true << false;
    QTest::newRow("disabled") << QStringLiteral("Файлы по датам") << reader << false << false;
    QTest::newRow("under a dark palette") << QStringLiteral("Файлы") << reader << true << true;
    QTest::newRow("a title longer than the frame")
        << QStringLiteral("Файлы по датам, и ещё много слов") << QSize(60, 80) << true << false;
    QTest::newRow("no title") << QString() << QSize(90, 40) << true << false;
}

// The frame is drawn once and copied after: the pixels must stay those of a group box, and
// another look must not be given a picture kept for the first.
void tst_controls::groupFrameLooksAsAGroupBox()
{
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(bool, enabled);
    QFETCH(bool, dark);

    QWidget window;
    window.setFont(msSansSerif());
    if (dark) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
        window.setPalette(palette);
    }
    window.resize(size.width() * 2 + 30, size.height() + 20);
    auto *box = new QGroupBox(title, &window);
    auto *frame = new GroupFrame(title, &window);
    for (QGroupBox *each : {box, static_cast<QGroupBox *>(frame)}) {
        if (!dark)
            setBackColor(each, Qt::white);
        else
            each->setAutoFillBackground(true);
        each->setEnabled(enabled);
    }
    box->setGeometry(QRect(QPoint(10, 10), size));
    // On even pixels, which fall on whole device pixels at a scale of one and a half too.
    frame->setGeometry(QRect(QPoint((size.width() + 21) / 2 * 2, 10), size));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Twice: the second time from the picture kept.
    QCOMPARE(inWindow(frame), inWindow(box));
    QCOMPARE(inWindow(frame), inWindow(box));
    // Another size and another title are drawn anew.
    for (QGroupBox *each : {box, static_cast<QGroupBox *>(frame)})
        each->resize(size.width() - 13, size.height() + 7);
    QCOMPARE(inWindow(frame), inWindow(box));
    for (QGroupBox *each : {box, static_cast<QGroupBox *>(frame)})
        each->setTitle(title + QStringLiteral("!"));
    // A picture taken of it elsewhere first is no paint of the window to keep.
    frame->grab();
    QCOMPARE(inWindow(frame), inWindow(box));
}

#include "tst_controls.moc"
