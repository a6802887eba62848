/*
 * Drives the reader screen, "readnote", as a user would: day files are written to the archive, the
 * screen is shown, names are clicked or reached by the keys, and the viewer's text, the selection,
 * the messages and the loaded screens are compared. ProgramFixture supplies the program, its
 * folder and a record of messages and quits. Listing and day reading go through
 * store::readingPool(), so results may come after the call that asked for them, and tests that
 * care about this wait with QTRY macros or hold the disk with stall::Hold. After each test the
 * fixture checks that no screen is left.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/StaticTextBox.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Settings.h"
#include "store/Worker.h"
#include "wording/Messages.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "Stall.h"
#endif

using namespace shell;

namespace {

// What the viewer holds until a day is chosen. Text() gives it with "\r\n" line ends, while the
// document, the clipboard and assistive clients have one character per line end, so several tests
// convert it before comparing.
const QString instruction
    = QStringLiteral("Выберите из списка слева дату и в это текстовое поле \r\n"
                     "выведется полное сведение о ведении ежедневника \r\n"
                     "в этот день.\r\n");

QListView *fileList(QWidget *reader)
{
    return control<QListView>(reader, QStringLiteral("File1"));
}

// A box that is not found gives an empty text, so a comparison with an expected text fails instead
// of crashing.
QString viewerText(QWidget *reader)
{
    auto *box = control<TextBox>(reader, QStringLiteral("Text1"));
    return box ? box->Text() : QString();
}

// Empty both when nothing is selected and when more than one name is, so a comparison with a name
// also proves that it is the only one selected.
QString selectedName(QListView *list)
{
    const QModelIndexList selected = list->selectionModel()->selectedIndexes();
    return selected.size() == 1 ? selected.first().data().toString() : QString();
}

// Items are drawn on the viewport, and visualRect() is in its coordinates, so the click goes there
// and not to the list. The row must be scrolled into view: otherwise its centre lies outside the
// viewport.
void clickRow(QListView *list, int row)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Closes a menu as soon as it shows, and says that one did.
class MenuWatch : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application and sees the events of all its objects, so anything
        // but the showing of a menu is passed over.
        if (event->type() == QEvent::Show && qobject_cast<QMenu *>(watched)) {
            shown = true;
            // Closing is queued because the menu is still handling its own Show event. With the
            // menu as context object, the call is dropped if the menu is destroyed first.
            QMetaObject::invokeMethod(
                watched,
                [watched] { static_cast<QMenu *>(watched)->close(); },
                Qt::QueuedConnection);
        }
        // The event goes on to its receiver; the watch only looks.
        return false;
    }
};

} // namespace

class tst_readnote : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void opensWithTheFolderListedAndNothingSelected();
    void listFillsRightAfterTheFirstFrame();
    void boxesHoldTheirTextsOnceShown_data();
    void boxesHoldTheirTextsOnceShown();
    void viewerComesInOnItsFirstUse_data();
    void viewerComesInOnItsFirstUse();
    void heldListingLeavesTheReaderAnswering_data();
    void heldListingLeavesTheReaderAnswering();
    void heldDayReadLeavesTheReaderAnswering_data();
    void heldDayReadLeavesTheReaderAnswering();
    void selectingAFileShowsItsWholeText_data();
    void selectingAFileShowsItsWholeText();
    void selectionStaysOnceMade_data();
    void selectionStaysOnceMade();
    void clickOnTheSelectedNameReadsItAgain();
    void listIsClickedOncePerNameToRead();
    void cutNamesShowWholeAsToolTips();
    void keysReachingACutNameGetItWhole();
    void keyboardPlaceShowsOnlyWhileTheKeysAreInTheList_data();
    void keyboardPlaceShowsOnlyWhileTheKeysAreInTheList();
    void listOpensOnTheNewestDays();
    void failedReadEndsTheProgram_data();
    void failedReadEndsTheProgram();
    void hintHidesOnceUntilTheReaderOpensAnew_data();
    void hintHidesOnceUntilTheReaderOpensAnew();
    void editIconWithoutSelectionOnlyExplains();
    void editIconHandsTheShownTextToTheEditor();
    void itemsLeaveForTheirScreens_data();
    void itemsLeaveForTheirScreens();
};

// Runs once the test function has returned and its local fixture is destroyed, so a screen still
// alive here was left behind.
void tst_readnote::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

// The days are written in reverse order, so the expected order must come from the listing itself.
// A file that is no day is listed too, while the hidden file and the folder, though named with a
// number like a day, are left out.
void tst_readnote::opensWithTheFolderListedAndNothingSelected()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/002. 03.04.2012"), "b\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/readme"), "not a day\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/.hidden"), "x");
#ifdef Q_OS_WIN
    // Here a file is hidden by its mark, not by its name.
    QVERIFY(SetFileAttributesW(
        QDir::toNativeSeparators(program.path(QStringLiteral("date/notes/archive/.hidden")))
            .toStdWString()
            .c_str(),
        FILE_ATTRIBUTE_HIDDEN));
#endif
    // Folders do not belong in the list, even when their names begin like a day's.
    QDir(program.archive()).mkdir(QStringLiteral("010. folder"));

    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(reader && reader->isVisible());
    QListView *list = fileList(reader);
    QVERIFY(list);
    QCOMPARE(list->parentWidget(), reader->findChild<QGroupBox *>(QStringLiteral("Frame1")));
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << list->model()->index(row, 0).data().toString();
    QCOMPARE(names, QStringList({"001. 02.04.2012", "002. 03.04.2012", "readme"}));
    QVERIFY(selectedName(list).isEmpty());
    QCOMPARE(viewerText(reader), instruction);
    QVERIFY(control<QPlainTextEdit>(reader, QStringLiteral("Text1"))->isReadOnly());
    QVERIFY(program.messages.isEmpty());
}

void tst_readnote::listFillsRightAfterTheFirstFrame()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 03.04.2012"), "b\r\n");

    // The window comes up before the folder is read; its first frame starts the reading.
    QWidget *reader = program.shell.Show(QStringLiteral("readnote"));
    QListView *list = fileList(reader);
    // The shell is asked directly here: after program.Show() the other tests find the names
    // already listed, and the empty list could not be seen.
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QVERIFY(selectedName(list).isEmpty());

    // Never drawn, the list shows its names once asked for them.
    program.Show(QStringLiteral("Form1"));
    program.shell.Close(QStringLiteral("readnote"));
    ProgramFixture::flushClosedScreens();
    QWidget *hidden = program.shell.Load(QStringLiteral("readnote"));
    QVERIFY(hidden && !hidden->isVisible());
    auto *count = control<FileListBox>(hidden, QStringLiteral("File1"));
    QVERIFY(count);
    // Waits until no read is running and then lets queued events arrive, so the zero below means
    // that the names were not delivered unasked, not that they are merely late.
    QVERIFY(QTest::qWaitFor([] { return store::readingPool().activeThreadCount() == 0; }));
    QTest::qWait(10);
    QCOMPARE(count->ListCount(), 0);
    // Asking outright fills the list before the call returns: the count is compared without any
    // waiting.
    count->fill();
    QCOMPARE(count->ListCount(), 2);
}

// The screen may be built ahead of time by Prepare() and shown later; its texts must be the same
// either way.
void tst_readnote::boxesHoldTheirTextsOnceShown_data()
{
    QTest::addColumn<bool>("builtUnseen");
    QTest::newRow("shown at once") << false;
    QTest::newRow("built unseen, then shown") << true;
}

// The viewer and the hint show their texts from the first frame on, and the keys and a screen
// reader meet them as the boxes hold them: the viewer's own box takes its text once one asks.
void tst_readnote::boxesHoldTheirTextsOnceShown()
{
    QFETCH(bool, builtUnseen);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    if (builtUnseen)
        QVERIFY(program.shell.Prepare(QStringLiteral("readnote")));
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));

    const QString hint = QStringLiteral("<<= • Hint! Если нажать по значку, то можно \n"
                                        "редактировать текст, введенный в верхнее поле!\n");
    // Works on a copy, as replace() changes the string it is called on.
    const QString viewerShown
        = QString(instruction).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    auto *viewer = control<TextBox>(reader, QStringLiteral("Text1"));
    auto *hintBox = control<StaticTextBox>(reader, QStringLiteral("Text2"));
    QVERIFY(viewer && hintBox);
    QCOMPARE(viewer->Text(), instruction);
    QCOMPARE(hintBox->text(), hint);
    // The viewer is read as a text, the hint, which takes no input, as a static text of that name.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(viewer);
    QVERIFY(heard && heard->textInterface());
    // The client gets each line end as U+2028, the line separator, so the expected text is
    // converted once more.
    QCOMPARE(heard->textInterface()->text(0, heard->textInterface()->characterCount()),
             QString(viewerShown).replace(u'\n', QChar::LineSeparator));
    heard = QAccessible::queryAccessibleInterface(hintBox);
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), hint);

    // Chosen by the keys, the whole of the viewer's text is selected and copied as it is.
    viewer->setFocus();
    QTest::keyClick(viewer, Qt::Key_A, Qt::ControlModifier);
    // Positions are counted in the text with "\r\n", so the end equals the full size of the
    // instruction. The document's own cursor would be three lower, one for each of its three line
    // ends.
    QCOMPARE(viewer->selectionStartInText(), 0);
    QCOMPARE(viewer->selectionEndInText(), instruction.size());
    QCOMPARE(viewerText(reader), instruction);
}

// Each string is both the row's name and the value the test compares, and its beginning or the
// word "Tab" in it decides the branch. Renaming a row means changing the test as well.
void tst_readnote::viewerComesInOnItsFirstUse_data()
{
    QTest::addColumn<QString>("use");
    for (const char *use : {"Tab from the list",
                            "Shift+Tab from the edit icon",
                            "a click",
                            "a drag",
                            "the wheel",
                            "a context menu",
                            "the pointer over it",
                            "a day chosen",
                            "a screen reader asking the picture",
                            "a screen reader asking the box"})
        QTest::newRow(use) << QString::fromLatin1(use);
}

// Until it is used the viewer is a picture in its place; the first use brings the box itself in,
// and what brought it goes on to it: the keys, the press, the wheel, the menu, the question.
void tst_readnote::viewerComesInOnItsFirstUse()
{
    QFETCH(QString, use);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "day\r\n");
    // The pointer away from the window until the test moves it.
    QCursor::setPos(0, 0);
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowActive(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    QTRY_COMPARE(list->ListCount(), 1);
    auto *viewer = control<TextBox>(reader, QStringLiteral("Text1"));
    auto *picture = control<StaticTextBox>(reader, QStringLiteral("Text1StandIn"));
    QVERIFY(viewer && picture);
    // Both widgets take the same place and exactly one of them is visible. The hidden box already
    // answers Text() with the instruction, so code that reads it need not care which one shows.
    QVERIFY(picture->isVisible() && !viewer->isVisible());
    QCOMPARE(picture->geometry(), viewer->geometry());
    QCOMPARE(viewer->Text(), instruction);
    const QPoint inside = picture->rect().center();

    // Entering by Tab from the list and by Shift+Tab from the icon tries the picture's place in
    // the focus order from both sides.
    if (use.startsWith(QLatin1String("Tab"))) {
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Tab);
    } else if (use.startsWith(QLatin1String("Shift+Tab"))) {
        QWidget *icon = control<QWidget>(reader, QStringLiteral("Picture1"));
        icon->setFocus(Qt::TabFocusReason);
        QTest::keyClick(icon, Qt::Key_Tab, Qt::ShiftModifier);
    } else if (use == QLatin1String("a click")) {
        QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, inside);
    } else if (use == QLatin1String("a drag")) {
        // Across the first line, from its start to beyond its end.
        QTest::mousePress(picture, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
        // The press fell on the picture, which brings the box in, so the rest of the drag is sent
        // to the box's viewport. The selection can only come out right if the box was given the
        // press as its starting point.
        QTest::mouseMove(viewer->viewport(), QPoint(viewer->viewport()->width() - 2, 10));
        QTest::mouseRelease(viewer->viewport(),
                            Qt::LeftButton,
                            Qt::NoModifier,
                            QPoint(viewer->viewport()->width() - 2, 10));
        QVERIFY(viewer->textCursor().hasSelection());
        // The space at the end of the line is selected with it, the line break is not.
        QCOMPARE(viewer->textCursor().selectedText(),
                 QStringLiteral("Выберите из списка слева дату и в это текстовое поле "));
    } else if (use == QLatin1String("the wheel")) {
        // A vertical angle of -120 is one notch of a common wheel, turned towards the user.
        QWheelEvent wheel(QPointF(inside),
                          QPointF(picture->mapToGlobal(inside)),
                          QPoint(),
                          QPoint(0, -120),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(picture, &wheel);
    } else if (use == QLatin1String("a context menu")) {
        // The box's own menu opens; it is closed as soon as it shows.
        MenuWatch watch;
        // The filter is taken off straight after the event is sent, so the menu has to show while
        // the event is being handled for the watch to notice it.
        qApp->installEventFilter(&watch);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, inside, picture->mapToGlobal(inside));
        QApplication::sendEvent(picture, &menu);
        qApp->removeEventFilter(&watch);
        QVERIFY(watch.shown);
    } else if (use == QLatin1String("the pointer over it")) {
        QTest::mouseMove(picture, inside);
    } else if (use == QLatin1String("a day chosen")) {
        program.selectDayFile(0);
        QTRY_COMPARE(viewer->Text(), QStringLiteral("day"));
    } else if (use == QLatin1String("a screen reader asking the picture")) {
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(picture);
        QVERIFY(heard);
        // The picture presents itself as an editable text with a name, so a client meets a text
        // field there and not an image. The question alone must also bring the box in, which is
        // checked below.
        QCOMPARE(heard->role(), QAccessible::EditableText);
        QCOMPARE(heard->text(QAccessible::Name), QStringLiteral("Текст дня"));
    } else if (use == QLatin1String("a screen reader asking the box")) {
        QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(viewer);
        QVERIFY(heard && heard->textInterface());
        // The count must be right at the first question: an answer given before the box took its
        // text would be too short.
        QCOMPARE(heard->textInterface()->characterCount(), viewer->toPlainText().size());
        QCOMPARE(viewer->toPlainText(),
                 QString(instruction).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    }
    // Some uses bring the box in only after control returns to the event loop, hence the waiting
    // check.
    QTRY_VERIFY(viewer->isVisible());
    QVERIFY(!picture->isVisible());
    QCOMPARE(viewer->geometry(), picture->geometry());

    // Only these uses move the keyboard focus into the box. The wheel, the menu, the pointer, a
    // chosen day and a screen reader's question bring it in without that, so the checks of the
    // keys do not apply to them.
    const bool keys = use.contains(QLatin1String("Tab")) || use == QLatin1String("a click")
                      || use == QLatin1String("a drag");
    if (!keys)
        return;
    // The keys are the box's from the first one on: the whole text selected and copied as it is.
    QCOMPARE(QApplication::focusWidget(), viewer);
    QTest::keyClick(viewer, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(viewer, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString(instruction).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // The order of the keys goes on from the box as from the picture.
    QTest::keyClick(viewer, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(reader, QStringLiteral("Picture1")));
}

// The three ways a held listing can end for the reader: the names arrive, the window is closed, or
// another screen takes its place.
void tst_readnote::heldListingLeavesTheReaderAnswering_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("the listing comes") << "comes";
    QTest::newRow("the close box") << "close box";
    QTest::newRow("back to the menu") << "back";
}

// A listing held by a disk that stopped answering: the window is drawn and answers meanwhile,
// and shows the names once they come; closing it waits for nothing.
void tst_readnote::heldListingLeavesTheReaderAnswering()
{
#ifdef Q_OS_WIN
    QSKIP("The listing is held through the C library's readdir().");
#else
    QFETCH(QString, then);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 03.04.2012"), "b\r\n");
    // Must be in force before the screen is shown, or the listing could finish first. It holds the
    // listing of this folder until letGo().
    stall::Hold hold(program.archive(), stall::Listing);

    QElapsedTimer clock;
    clock.start();
    QWidget *reader = program.shell.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    // One listing is really stuck in the hold; without this check the test could pass because none
    // had begun.
    QTRY_COMPARE(stall::held(), 1);
    // Past the first frame, whose work once waited for the names.
    QTest::qWait(100);
    // A listing made on the window's own thread would be stuck until letGo(), so reaching this
    // line in time shows that the window does not wait for it.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QListView *list = fileList(reader);
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(viewerText(reader), instruction);
    // The timer still runs, and the edit icon says nothing is chosen.
    auto *hint = control<QWidget>(reader, QStringLiteral("Text2"));
    QVERIFY(hint->isVisible());
    // The click is answered while the listing hangs. Its message is the one counted in the later
    // checks, where the size must remain 1.
    QTest::mouseClick(control<QWidget>(reader, QStringLiteral("Picture1")), Qt::LeftButton);
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().text,
             QStringLiteral("Наверное, стоит всё же определиться с тем, что мы хотим "
                            "редактировать."));

    if (then == QLatin1String("comes")) {
        hold.letGo();
        // The names come through the event loop, hence the waiting. They must arrive without a
        // selection and be ready to be clicked.
        QTRY_COMPARE(list->model()->rowCount(), 2);
        QVERIFY(selectedName(list).isEmpty());
        clickRow(list, 1);
        QCOMPARE(viewerText(reader), QStringLiteral("b"));
        QCOMPARE(program.messages.size(), 1);
        program.shell.Close(QStringLiteral("readnote"));
        return;
    }
    if (then == QLatin1String("close box")) {
        // Closing the window ends the program, while going back only replaces the screen with
        // Form1. Both happen with the listing still held.
        reader->close();
        QVERIFY(program.shell.hasEnded());
    } else {
        // Clicked as a user does: the fixture's click would wait for the listing.
        QTest::mouseClick(program.item(QStringLiteral("readnote"), 1), Qt::LeftButton);
        QCOMPARE(program.loaded(), QStringList{"Form1"});
    }
    // Timed anew for destroying the closed screens: with the listing still stuck, a destructor
    // that waited for it would overrun the second allowed.
    clock.restart();
    ProgramFixture::flushClosedScreens();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Come at last, the names reach no one, and no failure is reported.
    hold.letGo();
    // Lets the late listing finish and then delivers whatever it queued, so a message about it
    // would be in the count below.
    QVERIFY(store::readingPool().waitForDone(30000));
    QCoreApplication::processEvents();
    QCOMPARE(program.messages.size(), 1);
    program.shell.End();
#endif
}

// Each row is something that happens between choosing a day and the disk answering: other days
// chosen, the window closed, the text wanted by the editor or by a find, or the file removed.
void tst_readnote::heldDayReadLeavesTheReaderAnswering_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("two more days chosen by the keys") << "keys";
    QTest::newRow("the close box") << "close box";
    QTest::newRow("the edit icon") << "edit";
    QTest::newRow("a find") << "find";
    QTest::newRow("the day file gone meanwhile") << "gone";
}

// The chosen day file is held opening by a disk that stopped answering: the window answers
// meanwhile, only the day chosen last shows once the disk answers, and what takes the day's text
// waits for it.
void tst_readnote::heldDayReadLeavesTheReaderAnswering()
{
#ifdef Q_OS_WIN
    QSKIP("The day file is held through the C library's open().");
#else
    QFETCH(QString, then);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "a x\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "b x\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/003. 03.04.2012"), "c x\r\n");
    QString asked;
    // Stands in for the find box: it keeps the prompt and answers "x" at once, so that no dialog
    // waits for input.
    platform::hooks().findBox = [&asked](const QString &prompt, const QString &, const QString &) {
        asked = prompt;
        return std::optional<QString>(QStringLiteral("x"));
    };
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowActive(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    auto *viewer = control<TextBox>(reader, QStringLiteral("Text1"));
    QTRY_COMPARE(list->ListCount(), 3);
    QStringList shown;
    // Notes the text at each change, so a day that showed only for a moment before the last one
    // would be found as well. The connection ends with the viewer.
    connect(viewer, &QPlainTextEdit::textChanged, viewer, [&] { shown << viewer->Text(); });
    // Set only after the names are listed, so that what is held is the opening of day files and
    // not the filling of the list.
    stall::Hold hold(program.archive(), stall::Opening);

    QElapsedTimer clock;
    clock.start();
    clickRow(list, 0);
    QTRY_COMPARE(stall::held(), 1);
    if (then == QLatin1String("keys")) {
        // From the first name two steps down lead to the third. The list follows the keys at once,
        // though the first day's text has not come yet.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->FileName(), QStringLiteral("003. 03.04.2012"));
    } else if (then == QLatin1String("edit")) {
        QTest::mouseClick(control<QWidget>(reader, QStringLiteral("Picture1")), Qt::LeftButton);
    } else if (then == QLatin1String("find")) {
        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(asked, QStringLiteral("Что найти в ежедневнике?"));
    } else if (then == QLatin1String("gone")) {
        // Removed while its opening is held, so the open fails only once it is let go and the
        // failure arrives late.
        QVERIFY(QFile::remove(program.archive() + QStringLiteral("/001. 01.04.2012")));
    }
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    // One read under way, however many days were chosen.
    QTest::qWait(50);
    QCOMPARE(stall::held(), 1);
    // Until the disk answers, the viewer keeps the instruction, and the edit icon has not opened
    // the editor.
    QCOMPARE(viewerText(reader), instruction);
    QCOMPARE(program.loaded(), QStringList{"readnote"});

    if (then == QLatin1String("close box")) {
        reader->close();
        QVERIFY(program.shell.hasEnded());
        clock.restart();
        ProgramFixture::flushClosedScreens();
        // The closed screen must be destroyed without waiting for the read that is still held.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        hold.letGo();
        QVERIFY(store::readingPool().waitForDone(30000));
        QCoreApplication::processEvents();
        QVERIFY(program.messages.isEmpty());
        return;
    }
    hold.letGo();
    if (then == QLatin1String("keys")) {
        QTRY_COMPARE(viewerText(reader), QStringLiteral("c x"));
        // Exactly one change: neither the first day, whose read was under way, nor the second,
        // passed over by the keys, may appear.
        QCOMPARE(shown, QStringList{"c x"});
    } else if (then == QLatin1String("edit")) {
        // The click made during the hold is carried out when the text comes: the editor opens with
        // the name in the tag of Label3 and the day's text without its last line end.
        QTRY_COMPARE(program.loaded(), QStringList{"EditNote"});
        QWidget *editor = program.screen(QStringLiteral("EditNote"));
        QCOMPARE(tag(control<QLabel>(editor, QStringLiteral("Label3"))),
                 QStringLiteral("001. 01.04.2012"));
        QCOMPARE(control<TextBox>(editor, QStringLiteral("Text1"))->Text(), QStringLiteral("a x"));
    } else if (then == QLatin1String("gone")) {
        // Told as when the file was read at once.
        QTRY_COMPARE(program.messages.size(), 1);
        QCOMPARE(program.messages.first().icon, platform::MsgIcon::Critical);
        // Compared only up to the first bracket, so whatever follows it in the message is left out
        // of the comparison.
        QVERIFY(program.messages.first().text.startsWith(
            wording::readFailureText(
                failureOf(program.archive() + QStringLiteral("/001. 01.04.2012"),
                          store::Failure::SystemError))
                .section(u'(', 0, 0)));
        QCOMPARE(program.quits, 1);
        // The instruction must stay untouched: an empty text put in for the failed read would
        // count as a change.
        QCOMPARE(shown, QStringList());
        return;
    } else {
        // Found in the day chosen, past the start of its text.
        QTRY_COMPARE(viewer->textCursor().selectedText(), QStringLiteral("x"));
        QCOMPARE(list->FileName(), QStringLiteral("001. 01.04.2012"));
        // The day reads "a x", so the "x" found begins at position 2. The find waited for this
        // text instead of searching the instruction that was still showing.
        QCOMPARE(viewer->selectionStartInText(), 2);
    }
    QVERIFY(program.messages.isEmpty());
#endif
}

// The same two days are chosen in both rows, by clicks or by the arrow keys, and must give the
// same selection and text.
void tst_readnote::selectingAFileShowsItsWholeText_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("arrow keys") << true;
}

void tst_readnote::selectingAFileShowsItsWholeText()
{
    QFETCH(bool, byKeyboard);
    ProgramFixture program;
    // Written by two saves: the blank lines at the end are part of what the user sees.
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"),
                      "[10:00:00]\r\n\xcf\xf0\xe8\xe2\xe5\xf2\r\n\r\n\r\n\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "[11:00:00]\r\nB\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QListView *list = fileList(reader);

    if (byKeyboard) {
        // Arrow keys are to reach the list as they would for a user, so the window is made active
        // and the focus awaited before the first key.
        QApplication::setActiveWindow(reader);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());
        QVERIFY(selectedName(list).isEmpty());
        // The first arrow selects the first name, even though focus made it current already.
        QTest::keyClick(list, Qt::Key_Down);
    } else {
        clickRow(list, 0);
    }
    QCOMPARE(selectedName(list), QStringLiteral("001. 01.04.2012"));
    // Only one line end is taken off: the file has four after the greeting and the viewer shows
    // three. The six bytes above 0x7f come out as the six letters of the word.
    QCOMPARE(viewerText(reader), QStringLiteral("[10:00:00]\r\nПривет\r\n\r\n\r\n"));

    if (byKeyboard)
        QTest::keyClick(list, Qt::Key_Down);
    else
        clickRow(list, 1);
    QCOMPARE(selectedName(list), QStringLiteral("002. 02.04.2012"));
    // The single line end that closes this file is the one taken off, so the text ends with "B".
    QCOMPARE(viewerText(reader), QStringLiteral("[11:00:00]\r\nB"));
    QVERIFY(program.messages.isEmpty());
}

// Clicks that would clear or toggle the selection in an ordinary Qt list.
void tst_readnote::selectionStaysOnceMade_data()
{
    QTest::addColumn<QString>("click");
    QTest::newRow("below the names") << "below";
    QTest::newRow("Ctrl on the selected name") << "ctrl";
    QTest::newRow("Ctrl below the names") << "ctrl below";
    QTest::newRow("double-click below the names") << "double below";
}

void tst_readnote::selectionStaysOnceMade()
{
    QFETCH(QString, click);
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "[10:00:00]\r\nA\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "[11:00:00]\r\nB\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QListView *list = fileList(reader);
    clickRow(list, 1);
    QCOMPARE(selectedName(list), QStringLiteral("002. 02.04.2012"));

    // A point near the lower edge; with only two files no name reaches down there, which the next
    // check confirms.
    const QPoint below(20, list->viewport()->height() - 10);
    QVERIFY(!list->indexAt(below).isValid());
    // The row's value is read in parts: "ctrl" at its start adds the modifier, "below" at its end
    // picks the empty place, and "double" at its start makes a double-click. So "ctrl below" is a
    // Ctrl click under the names, while plain "ctrl" hits the selected second name.
    const Qt::KeyboardModifiers modifiers
        = click.startsWith(QLatin1String("ctrl")) ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint at = click.endsWith(QLatin1String("below"))
                          ? below
                          : list->visualRect(list->model()->index(1, 0)).center();
    if (click.startsWith(QLatin1String("double")))
        ProgramFixture::doubleClick(list->viewport(), at);
    else
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
    QCOMPARE(selectedName(list), QStringLiteral("002. 02.04.2012"));
    // The viewer must keep its day too: a click that changes no selection may not bring the
    // instruction back.
    QCOMPARE(viewerText(reader), QStringLiteral("[11:00:00]\r\nB"));

    // So the edit icon still has a file to hand over.
    QTest::mouseClick(reader->findChild<QLabel *>(QStringLiteral("Picture1")), Qt::LeftButton);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.loaded(), QStringList{"EditNote"});
    QCOMPARE(
        tag(control<QLabel>(program.screen(QStringLiteral("EditNote")), QStringLiteral("Label3"))),
        QStringLiteral("002. 02.04.2012"));
}

void tst_readnote::clickOnTheSelectedNameReadsItAgain()
{
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "first\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QListView *list = fileList(reader);
    clickRow(list, 0);
    QCOMPARE(viewerText(reader), QStringLiteral("first"));
    // Rewritten while its name stays selected, so only a fresh read from the disk can bring the
    // new text.
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "second\r\n");
    clickRow(list, 0);
    QCOMPARE(viewerText(reader), QStringLiteral("second"));
    QCOMPARE(selectedName(list), QStringLiteral("001. 01.04.2012"));
}

// Each click() reads a day file from the disk: one too many reads it twice, one too few shows
// an old text.
void tst_readnote::listIsClickedOncePerNameToRead()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "first\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "second\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    auto *list = control<FileListBox>(reader, QStringLiteral("File1"));
    QVERIFY(list);
    QSignalSpy clicked(list, &FileListBox::clicked);
    QTRY_COMPARE(list->ListCount(), 2);
    // Filling the list selects nothing and so must not count as a click, or a day would be read
    // before the user chose one.
    QCOMPARE(clicked.count(), 0);

    clickRow(list, 0);
    QCOMPARE(clicked.count(), 1);
    clickRow(list, 0);
    // The selection did not change this time; the signal must come from the click itself.
    QCOMPARE(clicked.count(), 2);
    const QRect first = list->visualRect(list->model()->index(0, 0));
    ProgramFixture::doubleClick(list->viewport(), first.center());
    // A double-click adds one and not two, although it is made of two presses.
    QCOMPARE(clicked.count(), 3);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(clicked.count(), 4);
    QCOMPARE(list->FileName(), QStringLiteral("002. 02.04.2012"));
    QTest::keyClick(list, Qt::Key_Down);
    // On the last name the Down key has nowhere to go, so the day already shown is not read again.
    QCOMPARE(clicked.count(), 4);
}

void tst_readnote::cutNamesShowWholeAsToolTips()
{
    ProgramFixture program;
    // Enough days for a scroll bar, which leaves too little room for a whole day file's name.
    for (int day = 1; day <= 30; ++day)
        program.writeFile(
            QStringLiteral("date/notes/archive/") + store::dayFileName(day, "23.10.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/readme"), "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QListView *list = fileList(reader);
    QVERIFY(list->verticalScrollBar()->isVisible());

    // Sends the event Qt sends when the pointer rests, and gives back the tip's text, or an empty
    // string when none shows. The tip is hidden before returning, so one row's tip cannot be taken
    // for the next one's.
    const auto toolTipAt = [list](int row) {
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QHelpEvent help(
            QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(list->viewport(), &help);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    // The 30 days take rows 0 to 29 and "readme" comes after them in row 30. Both rows are in view
    // because the list opens at its end.
    QCOMPARE(toolTipAt(30), QString()); // "readme" is whole
    QCOMPARE(toolTipAt(29), QStringLiteral("030. 23.10.2012"));
    ProgramFixture::flushClosedScreens();
}

// From day 1000 on the scroll bar leaves too little room for a day file's name.
void tst_readnote::keysReachingACutNameGetItWhole()
{
    ProgramFixture program;
    // Days 980 to 1010 cross from three digits to four. They are 31 files, so day 1010 is in row
    // 30 and "readme" in row 31.
    for (int day = 980; day <= 1010; ++day)
        program.writeFile(
            QStringLiteral("date/notes/archive/") + store::dayFileName(day, "26.09.2023"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/readme"), "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowActive(reader));
    QListView *list = fileList(reader);
    QCOMPARE(QApplication::focusWidget(), list);
    QVERIFY(list->verticalScrollBar()->isVisible());

    const auto toolTip = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(selectedName(list), QStringLiteral("readme"));
    QCOMPARE(toolTip(), QString());
    QTest::keyClick(list, Qt::Key_Up);
    // Day 1010 stands right above "readme", so the days go by number: sorted as plain text, "999."
    // would come after "1010.".
    QCOMPARE(selectedName(list), QStringLiteral("1010. 26.09.2023"));
    QCOMPARE(toolTip(), QStringLiteral("1010. 26.09.2023"));
    QTest::keyClick(list, Qt::Key_Down);
    // The name reached now fits, so the tip of the one before must go; it may take a moment to
    // close, hence the waiting.
    QTRY_COMPARE(toolTip(), QString());
    // A click shows no tip of its own: the pointer's own waits for the pointer to rest.
    clickRow(list, list->model()->rowCount() - 3);
    // The clicked name, day 1009, is cut as well. The short wait gives a tip wrongly tied to the
    // click time to appear before its absence is checked.
    QTest::qWait(50);
    QCOMPARE(toolTip(), QString());

    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list);
    QVERIFY(table && table->tableInterface());
    // Two before the row count is row 30, day 1010. A client must get the whole name even though
    // the list draws it cut.
    QAccessibleInterface *cell = table->tableInterface()->cellAt(list->model()->rowCount() - 2, 0);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("1010. 26.09.2023"));
    QToolTip::hideText();
}

// The shown column tells whether the two pictures taken by the test should differ, that is,
// whether the keyboard place was visible before the focus moved on.
void tst_readnote::keyboardPlaceShowsOnlyWhileTheKeysAreInTheList_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("shown");
    QTest::newRow("opened, the pointer pressed last") << "pointer" << false;
    QTest::newRow("opened, a key pressed since") << "key" << true;
    QTest::newRow("a day chosen by the keys") << "down" << true;
    QTest::newRow("a day clicked") << "click" << false;
    QTest::newRow("a day chosen by the keys, then the viewer") << "down, tab" << false;
}

// Where the keys are shows only while they are in the list: a picture of the list as it stands
// against one with the keys in the viewer.
void tst_readnote::keyboardPlaceShowsOnlyWhileTheKeysAreInTheList()
{
    QFETCH(QString, how);
    QFETCH(bool, shown);
    ProgramFixture program;
    for (int day = 1; day <= 3; ++day)
        program.writeFile(
            QStringLiteral("date/notes/archive/") + store::dayFileName(day, "23.10.2012"), "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowActive(reader));
    QListView *list = fileList(reader);
    QCOMPARE(QApplication::focusWidget(), list);
    auto *frame = control<QWidget>(reader, QStringLiteral("Frame1"));
    // Presses an empty corner of the frame: the pointer becomes the last thing used while the
    // focus stays in the list, as the next line checks.
    QTest::mouseClick(frame, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(QApplication::focusWidget(), list);

    if (how == "key") {
        // Shift by itself moves nothing in the list; it only tells that the user has turned to the
        // keys.
        QTest::keyClick(list, Qt::Key_Shift);
    } else if (how.startsWith("down")) {
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(selectedName(list), QStringLiteral("001. 23.10.2012"));
        if (how.endsWith("tab"))
            QTest::keyClick(list, Qt::Key_Tab);
    } else if (how == "click") {
        clickRow(list, 1);
        QCOMPARE(selectedName(list), QStringLiteral("002. 23.10.2012"));
    }
    // Between the two pictures only the focus is moved to the viewer, so any difference comes from
    // how the list marks the keys' place. In the last row Tab has already taken the focus away, so
    // they must be alike.
    const QImage asItStands = list->grab().toImage();
    auto *viewer = control<QWidget>(reader, QStringLiteral("Text1"));
    viewer->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), viewer);
    const QImage keysInTheViewer = list->grab().toImage();
    QCOMPARE(asItStands != keysInTheViewer, shown);
}

// Sixty days are more than the viewport holds. The last must lie wholly inside it and the first
// wholly above it, and the list gets there by scrolling only: no name is selected and the viewer
// keeps its instruction.
void tst_readnote::listOpensOnTheNewestDays()
{
    ProgramFixture program;
    for (int day = 1; day <= 60; ++day)
        program.writeFile(
            QStringLiteral("date/notes/archive/") + store::dayFileName(day, "23.10.2012"), "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    QListView *list = fileList(reader);
    const int height = list->viewport()->height();
    const QRect newest = list->visualRect(list->model()->index(59, 0));
    QVERIFY2(newest.top() >= 0 && newest.bottom() < height,
             qUtf8Printable(QString::number(newest.top())));
    QVERIFY(list->visualRect(list->model()->index(0, 0)).bottom() < 0);
    QVERIFY(selectedName(list).isEmpty());
    QCOMPARE(viewerText(reader), instruction);
}

void tst_readnote::failedReadEndsTheProgram_data()
{
    QTest::addColumn<bool>("folderMissing");
    QTest::newRow("archive folder missing") << true;
    QTest::newRow("file gone before it is selected") << false;
}

// Takes one of the files away at two moments: the folder before the reader opens, or the day after
// it is listed but before it is clicked. Both must end alike, with one critical message naming
// what could not be read, one quit and no screen left.
void tst_readnote::failedReadEndsTheProgram()
{
    QFETCH(bool, folderMissing);
    ProgramFixture program;
    const QString day = program.archive() + QStringLiteral("/001. 02.04.2012");
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    program.Show(QStringLiteral("Form1"));
    QString missing;
    if (folderMissing) {
        QVERIFY(QDir(program.archive()).removeRecursively());
        // With no folder to list, Show() gives back no screen, so there is nothing to click and
        // the failure has already been told.
        QVERIFY(!program.Show(QStringLiteral("readnote")));
        missing = program.archive();
    } else {
        QWidget *reader = program.Show(QStringLiteral("readnote"));
        QVERIFY(QFile::remove(day));
        clickRow(fileList(reader), 0);
        missing = day;
    }
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Critical);
    QVERIFY(program.messages.first().text.startsWith(
        wording::readFailureText(failureOf(missing, store::Failure::SystemError))
            .section(u'(', 0, 0)));
    QCOMPARE(program.quits, 1);
    // Form1, opened at the start, must be gone as well and not only the reader.
    QVERIFY(program.loaded().isEmpty());
}

void tst_readnote::hintHidesOnceUntilTheReaderOpensAnew_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("first tick") << "tick";
    QTest::newRow("pointer over the icon") << "icon";
}

void tst_readnote::hintHidesOnceUntilTheReaderOpensAnew()
{
    QFETCH(QString, way);
    ProgramFixture program;
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(QTest::qWaitForWindowExposed(reader));
    auto *hint = control<QWidget>(reader, QStringLiteral("Text2"));
    auto *timer = reader->findChild<QTimer *>(QStringLiteral("Timer1"));
    QVERIFY(hint && timer);
    QVERIFY(hint->isVisible());
    // The hint is disabled, so the pointer passing over it in the step below must not hide it.
    QVERIFY(!hint->isEnabled());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5000);

    // The hint takes no pointer events of its own.
    ProgramFixture::moveOver(hint);
    QVERIFY(hint->isVisible());

    if (way == QLatin1String("tick"))
        timer->start(1); // the tick itself, without waiting five seconds for it
    else
        ProgramFixture::moveOver(reader->findChild<QLabel *>(QStringLiteral("Picture1")));
    QTRY_VERIFY(!hint->isVisible());
    // The timer must stop whichever way the hint went, or it would go on ticking for a hint that
    // is already hidden.
    QVERIFY(!timer->isActive());

    program.Show(QStringLiteral("Form1"));
    program.shell.Close(QStringLiteral("readnote"));
    // The screen is fetched again because the closed one's pointer must not be used any more.
    // Hiding lasts only as long as one opening of the reader.
    reader = program.Show(QStringLiteral("readnote"));
    QVERIFY(control<QWidget>(reader, QStringLiteral("Text2"))->isVisible());
}

void tst_readnote::editIconWithoutSelectionOnlyExplains()
{
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    auto *icon = reader->findChild<QLabel *>(QStringLiteral("Picture1"));
    QVERIFY(icon);
    QCOMPARE(icon->size(), QSize(21, 32));
    // The day is listed but not selected, so the icon has nothing to hand over: it explains this
    // in an information message, and the reader stays the only screen loaded.
    QTest::mouseClick(icon, Qt::LeftButton);
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(
        program.messages.first().text,
        QStringLiteral("Наверное, стоит всё же определиться с тем, что мы хотим редактировать."));
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Information);
    QCOMPARE(program.messages.first().title, QStringLiteral("Lumidary"));
    QCOMPARE(program.loaded(), QStringList{"readnote"});
    QVERIFY(reader->isVisible());
}

void tst_readnote::editIconHandsTheShownTextToTheEditor()
{
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"),
                      "[10:00:00]\r\nT1\r\n\r\n\r\n");
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    clickRow(fileList(reader), 0);
    // What the viewer showed when the file was selected, not what the file holds by now.
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "changed\r\n");
    QTest::mouseClick(reader->findChild<QLabel *>(QStringLiteral("Picture1")), Qt::LeftButton);

    QCOMPARE(program.loaded(), QStringList{"EditNote"});
    QWidget *editor = program.screen(QStringLiteral("EditNote"));
    QVERIFY(editor->isVisible());
    QCOMPARE(tag(control<QLabel>(editor, QStringLiteral("Label3"))),
             QStringLiteral("001. 02.04.2012"));
    // The text is the one read at the click, with one of its three final line ends taken off, and
    // not the "changed" written since. So the editor is given the viewer's text and does not read
    // the file again.
    QCOMPARE(control<TextBox>(editor, QStringLiteral("Text1"))->Text(),
             QStringLiteral("[10:00:00]\r\nT1\r\n\r\n"));
    QVERIFY(program.messages.isEmpty());
}

// The index is the item's position on its screen as program.click() takes it, counted from 0. Each
// row leaves one screen for another.
void tst_readnote::itemsLeaveForTheirScreens_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("to");
    QTest::newRow("reader: add an entry") << "readnote" << 0 << "addnote";
    QTest::newRow("reader: back") << "readnote" << 1 << "Form1";
    QTest::newRow("after save: start page") << "news" << 0 << "Form1";
    QTest::newRow("after save: look at the entry") << "news" << 1 << "readnote";
    QTest::newRow("add screen: back with text typed") << "addnote" << 1 << "Form1";
}

void tst_readnote::itemsLeaveForTheirScreens()
{
    QFETCH(QString, from);
    QFETCH(int, index);
    QFETCH(QString, to);
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 02.04.2012"), "a\r\n");
    QWidget *screen = program.Show(from);
    auto *box = control<QPlainTextEdit>(screen, QStringLiteral("Text1"));
    // Typing is tried only where Text1 can be edited; the reader's box is read-only, and a screen
    // without such a box gives null and is passed over.
    if (box && !box->isReadOnly())
        QTest::keyClicks(box, QStringLiteral("not to be kept"));
    // Taken after the typing and compared after leaving, so an entry saved by merely going back
    // would show as a difference.
    const QByteArray before = program.snapshot();

    program.click(from, index);
    // The target is the only screen loaded, so the one that was left must have been unloaded and
    // not just hidden.
    QCOMPARE(program.loaded(), QStringList{to});
    QVERIFY(program.screen(to)->isVisible());
    QCOMPARE(program.snapshot(), before);
    QVERIFY(program.messages.isEmpty());
    // The reader must open afresh, with no day chosen, also when it is reached from the screen
    // shown after a save.
    if (to == QLatin1String("readnote")) {
        QVERIFY(selectedName(fileList(program.screen(to))).isEmpty());
        QCOMPARE(viewerText(program.screen(to)), instruction);
    }
}

QTEST_MAIN(tst_readnote)
#include "tst_readnote.moc"
