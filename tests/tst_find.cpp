/*
 * Drives the reader screen by key clicks and checks how a text is looked for through the day
 * files: which match gets selected, what is announced on going round, and what keys, Escape and
 * closing do while a search is under way. ProgramFixture supplies the folder and the program,
 * FindBoxRecorder answers the find box in place of a dialog, and Reader gathers the controls to
 * look at. A search ends some time after its key, so its result is awaited with QTRY_COMPARE,
 * while things due at once are compared directly. The recorder must exist, with its answer set,
 * before a key that opens the box.
 */
#include "ProgramFixture.h"

#include "shell/Accessible.h"
#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Diary.h"

#include "store/Worker.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <optional>

#ifndef Q_OS_WIN
#include "Stall.h"
#endif

using namespace shell;

namespace {

// Ordered from oldest to newest. openReader() takes the name at the same index as the text, so a
// test can give it three texts at most.
const QStringList days = {"001. 01.04.2012", "002. 02.04.2012", "003. 03.04.2012"};

// What the find box was asked, and what it answers: nullopt for "Отмена".
struct FindBoxRecorder
{
    // The fields stand in the order of the hook's arguments, which append() relies on. All three
    // are strings, so a changed order would still compile and mix them up.
    struct Asked
    {
        QString prompt;
        QString text;
        QString title;
    };
    QList<Asked> asked;
    // Empty until a test sets it, so an untouched recorder cancels the box. An answer stays after
    // use and serves the next box too, until it is reset.
    std::optional<QString> answer;

    FindBoxRecorder()
    {
        // The lambda keeps this recorder's address, so the recorder must not be moved or destroyed
        // while a screen can still open the box.
        platform::hooks().findBox = [this](const QString &prompt,
                                           const QString &text,
                                           const QString &title) -> std::optional<QString> {
            asked.append({prompt, text, title});
            return answer;
        };
    }
};

// Borrowed pointers; nothing here deletes them. A test that fills this by hand may leave the
// viewer null, and then found() must not be called.
struct Reader
{
    QWidget *screen = nullptr;
    FileListBox *list = nullptr;
    TextBox *viewer = nullptr;

    // The selected day file and the text selected in the viewer, at its place in the text.
    QString found() const
    {
        // Gives for example "003. 03.04.2012 14 ЁЛК". The place counts a line break as two
        // characters, CR and LF, where a QTextCursor position counts one. With nothing selected
        // the result ends in a space: "002. 02.04.2012 0 ".
        const QTextCursor cursor = viewer->textCursor();
        return list->FileName() + QLatin1Char(' ') + QString::number(viewer->selectionStartInText())
               + QLatin1Char(' ') + cursor.selectedText();
    }
};

// The files are written before the screen is shown, so that its list finds them. The line break
// added to each text is not part of what the viewer shows: "Псков\r\n" in the file is compared as
// "Псков".
Reader openReader(ProgramFixture &program, const QStringList &texts)
{
    for (int i = 0; i < texts.size(); ++i)
        program.writeFile(QStringLiteral("date/notes/archive/") + days.at(i),
                          store::encode(texts.at(i) + QStringLiteral("\r\n")));
    Reader reader;
    reader.screen = program.Show(QStringLiteral("readnote"));
    reader.list = control<FileListBox>(reader.screen, QStringLiteral("File1"));
    reader.viewer = control<TextBox>(reader.screen, QStringLiteral("Text1"));
    return reader;
}

} // namespace

// Finding a text in the reader: Ctrl+F, F3 and Shift+F3.
class tst_find : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void keysOpenTheFindBox_data();
    void keysOpenTheFindBox();
    void f3WalksTowardOlderDaysAndShiftF3Back();
    void goingRoundInTheShownDayIsHeard();
    void matchShowsInTheViewersMiddle_data();
    void matchShowsInTheViewersMiddle();
    void noMatchSaysSoAndLeavesTheReaderAsItWas_data();
    void noMatchSaysSoAndLeavesTheReaderAsItWas();
    void whileSearchingOnlyEscapeCounts();
    void findBeforeTheListWaitsForIt_data();
    void findBeforeTheListWaitsForIt();
    void heldSearchHoldsNothing_data();
    void heldSearchHoldsNothing();
};

// QtTest calls this after each data row too, once the row's own ProgramFixture has gone out of
// scope.
void tst_find::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_find::keysOpenTheFindBox_data()
{
    // Key and modifiers travel as plain ints and are cast back to Qt's types at the click.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Ctrl+F in the list") << "File1" << int(Qt::Key_F) << int(Qt::ControlModifier);
    QTest::newRow("Ctrl+F in the viewer") << "Text1" << int(Qt::Key_F) << int(Qt::ControlModifier);
    // With no text to repeat, F3 in either direction has to ask for one, just as Ctrl+F does.
    QTest::newRow("F3, nothing searched yet") << "File1" << int(Qt::Key_F3) << int(Qt::NoModifier);
    QTest::newRow("Shift+F3, nothing searched yet")
        << "Text1" << int(Qt::Key_F3) << int(Qt::ShiftModifier);
}

void tst_find::keysOpenTheFindBox()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    FindBoxRecorder box;
    const Reader reader = openReader(program, {"Москва"});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    auto *target = control<QWidget>(reader.screen, focus);
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // No waiting here: the box is asked while the key is being handled. The recorder has no answer
    // set, so the box is cancelled and the checks below expect no message and no day selected.
    QCOMPARE(box.asked.size(), 1);
    QCOMPARE(box.asked.first().prompt, QStringLiteral("Что найти в ежедневнике?"));
    QCOMPARE(box.asked.first().text, QString());
    QCOMPARE(box.asked.first().title, QStringLiteral("Lumidary"));
    QVERIFY(program.messages.isEmpty());
    QVERIFY(reader.list->FileName().isEmpty());
}

void tst_find::f3WalksTowardOlderDaysAndShiftF3Back()
{
    ProgramFixture program;
    FindBoxRecorder box;
    const Reader reader
        = openReader(program, {"Ёлка у дома", "Москва", "Купили ёлку.\r\nЁЛКА большая."});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    // Taken once the screen is up, so that the comparison at the end covers the searches alone.
    const QByteArray before = program.snapshot();
    auto *notice = reader.screen->findChild<Notice *>(QStringLiteral("roundNotice"));
    QVERIFY(notice);
    // Listens before the first search, because that one is expected to say nothing.
    QSignalSpy said(notice, &Notice::said);

    box.answer = QStringLiteral("елк");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    // Nothing was selected, so the search begins with the newest day. "елк" matches "ёлк": case
    // and the dots of ё make no difference. "Купили " is 7 characters long, hence place 7.
    QTRY_COMPARE(reader.found(), QStringLiteral("003. 03.04.2012 7 ёлк"));
    QCOMPARE(reader.viewer->Text(), QStringLiteral("Купили ёлку.\r\nЁЛКА большая."));
    QCOMPARE(said.size(), 0);

    // Each step: the match, and whether it went round past the last day file on its way.
    const QString pastOldest
        = QStringLiteral("Поиск дошёл до самого старого дня и продолжен с самого нового.");
    const QString pastNewest
        = QStringLiteral("Поиск дошёл до самого нового дня и продолжен с самого старого.");
    // The first line of day 003 takes 12 characters and its break 2, so the second match is at 14.
    // Day 002 has none and is passed over in silence; only the step from 001 back to 003 goes
    // round.
    const QList<std::pair<QString, QString>> older = {{"003. 03.04.2012 14 ЁЛК", ""},
                                                      {"001. 01.04.2012 0 Ёлк", ""},
                                                      {"003. 03.04.2012 7 ёлк", pastOldest}};
    for (const auto &[next, round] : older) {
        // Cleared before each key, so the count below belongs to this step alone.
        said.clear();
        QTest::keyClick(reader.viewer, Qt::Key_F3);
        QTRY_COMPARE(reader.found(), next);
        QCOMPARE(said.size(), round.isEmpty() ? 0 : 1);
        if (!round.isEmpty())
            QCOMPARE(said.first().first().toString(), round);
    }
    // Going back, the last match of a day comes first: from 001 the search enters 003 at 14 and
    // only then reaches 7. The notice comes on the first step, since no day is newer than 003.
    const QList<std::pair<QString, QString>> newer = {{"001. 01.04.2012 0 Ёлк", pastNewest},
                                                      {"003. 03.04.2012 14 ЁЛК", ""},
                                                      {"003. 03.04.2012 7 ёлк", ""}};
    for (const auto &[next, round] : newer) {
        said.clear();
        QTest::keyClick(reader.list, Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(reader.found(), next);
        QCOMPARE(said.size(), round.isEmpty() ? 0 : 1);
        if (!round.isEmpty())
            QCOMPARE(said.first().first().toString(), round);
    }
    // Heard as a notification of the reader's window.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(notice);
    // The interface is asked for after the walk, when the notice has spoken twice. The two silent
    // steps that came last leave its name at the last words said.
    QVERIFY(heard);
    QCOMPARE(heard->role(), QAccessible::Notification);
    QCOMPARE(heard->text(QAccessible::Name), pastNewest);
    QVERIFY(heard->parent());
    QCOMPARE(heard->parent()->object(), reader.screen);

    // The box holds the last text searched; "Отмена" searches nothing.
    box.answer.reset();
    QTest::keyClick(reader.viewer, Qt::Key_F, Qt::ControlModifier);
    // Two in all: the six F3 steps between reused the text without asking.
    QCOMPARE(box.asked.size(), 2);
    QCOMPARE(box.asked.last().text, QStringLiteral("елк"));
    QCOMPARE(reader.found(), QStringLiteral("003. 03.04.2012 7 ёлк"));

    // Only read: nothing written, no lock left or taken.
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.snapshot(), before);
}

// The only other match is earlier in the day shown: found last, after every other day file.
void tst_find::goingRoundInTheShownDayIsHeard()
{
    // Both matches are in day 002, at 0 and at 8 ("Тверь и " is 8 characters). From 8 the search
    // goes through 001, finds nothing, goes round and comes back to 0 in the same file. The
    // selected day does not change, so the notice is what tells the user.
    ProgramFixture program;
    FindBoxRecorder box;
    const Reader reader = openReader(program, {"Москва", "Тверь и Тверь"});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    auto *notice = reader.screen->findChild<Notice *>(QStringLiteral("roundNotice"));
    QVERIFY(notice);
    QSignalSpy said(notice, &Notice::said);

    box.answer = QStringLiteral("тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(reader.found(), QStringLiteral("002. 02.04.2012 0 Тверь"));
    QTest::keyClick(reader.list, Qt::Key_F3);
    QTRY_COMPARE(reader.found(), QStringLiteral("002. 02.04.2012 8 Тверь"));
    QCOMPARE(said.size(), 0);
    QTest::keyClick(reader.list, Qt::Key_F3);
    QTRY_COMPARE(reader.found(), QStringLiteral("002. 02.04.2012 0 Тверь"));
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().first().toString(),
             QStringLiteral("Поиск дошёл до самого старого дня и продолжен с самого нового."));
    QVERIFY(program.messages.isEmpty());
}

void tst_find::matchShowsInTheViewersMiddle_data()
{
    // True repeats the search with Shift+F3 after the viewer was scrolled away from the match.
    QTest::addColumn<bool>("newer");
    QTest::newRow("Ctrl+F") << false;
    QTest::newRow("Shift+F3, from the viewer's top") << true;
}

// Not on the last line in view, where the edit icon and the hint lie over it.
void tst_find::matchShowsInTheViewersMiddle()
{
    QFETCH(bool, newer);
    ProgramFixture program;
    FindBoxRecorder box;
    QStringList lines;
    for (int line = 1; line <= 150; ++line)
        lines << (line == 75 ? QStringLiteral("Тверь") : QStringLiteral("строка %1").arg(line));
    const Reader reader = openReader(program, {lines.join(QStringLiteral("\r\n"))});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));

    box.answer = QStringLiteral("тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(
        reader.found(),
        QStringLiteral("001. 01.04.2012 %1 Тверь").arg(lines.mid(0, 74).join("\r\n").size() + 2));
    if (newer) {
        // The only match is already selected, so finding it again leaves the selection as it was.
        // The viewer must scroll to it all the same, and the scroll bar leaving 0 is the sign to
        // wait for.
        reader.viewer->verticalScrollBar()->setValue(0);
        QTest::keyClick(reader.viewer, Qt::Key_F3, Qt::ShiftModifier);
        QTRY_COMPARE(reader.viewer->verticalScrollBar()->value() > 0, true);
    }
    // cursorRect() is in viewport coordinates, so the two compare directly. In a viewport 300 high
    // the caret's centre must lie strictly between 100 and 200.
    const int height = reader.viewer->viewport()->height();
    const int at = reader.viewer->cursorRect().center().y();
    QVERIFY2(at > height / 3 && at < height * 2 / 3,
             qPrintable(QStringLiteral("at %1 of %2").arg(at).arg(height)));
}

void tst_find::noMatchSaysSoAndLeavesTheReaderAsItWas_data()
{
    // Files that can't be read don't stop the search; they are counted in a second line of the
    // message, which is left out when there are none.
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("said");
    QTest::newRow("all read") << false << "В ежедневнике не найдено: «Тверь».";
    QTest::newRow("two passed over")
        << true << "В ежедневнике не найдено: «Тверь».\nНе удалось прочитать файлов: 2.";
}

void tst_find::noMatchSaysSoAndLeavesTheReaderAsItWas()
{
    QFETCH(bool, unreadable);
    QFETCH(QString, said);
    ProgramFixture program;
    FindBoxRecorder box;
    // The third text holds the letters of "Тверь" split by a line break, which must not count as a
    // match.
    const Reader reader = openReader(program, {"Москва", "Псков", "Тве\r\nрь"});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    QCOMPARE(reader.list->ListCount(), 3);
    // A day is selected first, so there is a state for the failed search to leave alone.
    reader.list->setListIndex(1);
    QCOMPARE(reader.viewer->Text(), QStringLiteral("Псков"));
    if (unreadable) {
        // Since they were listed, one went, and a folder took the place of another.
        QVERIFY(QFile::remove(program.path(QStringLiteral("date/notes/archive/") + days.at(0))));
        QVERIFY(QFile::remove(program.path(QStringLiteral("date/notes/archive/") + days.at(2))));
        QVERIFY(QDir(program.archive()).mkdir(days.at(2)));
    }

    box.answer = QStringLiteral("Тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().text, said);
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Information);
    QCOMPARE(program.messages.first().title, QStringLiteral("Lumidary"));
    // Still day 002, with nothing selected in the viewer: the place is 0 and the selected text
    // empty.
    QCOMPARE(reader.found(), QStringLiteral("002. 02.04.2012 0 "));
    QCOMPARE(reader.viewer->Text(), QStringLiteral("Псков"));
    QCOMPARE(program.loaded(), QStringList{"readnote"});

    // A text that was not found is remembered as well: Shift+F3 searches for it again without the
    // box and reports the same.
    QTest::keyClick(reader.list, Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(program.messages.size(), 2);
    QCOMPARE(program.messages.last().text, said);
}

void tst_find::whileSearchingOnlyEscapeCounts()
{
    ProgramFixture program;
    FindBoxRecorder box;
    // Enough day files that the search is still reading when the keys come.
    const QByteArray day = store::encode(QStringLiteral("Москва\r\n")).repeated(200);
    // Numbered from 1 without gaps, so the last name, 5000, can be told by its number at the end.
    for (int n = 1; n <= 5000; ++n)
        program.writeFile(QStringLiteral("date/notes/archive/")
                              + store::dayFileName(n, QStringLiteral("02.04.2012")),
                          day);
    Reader reader;
    // Set up by hand, as openReader() has names for three days only. The viewer stays null,
    // because found() isn't used here.
    reader.screen = program.Show(QStringLiteral("readnote"));
    reader.list = control<FileListBox>(reader.screen, QStringLiteral("File1"));
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    QCOMPARE(reader.list->ListCount(), 5000);

    box.answer = QStringLiteral("Тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(box.asked.size(), 1);
    // Ignored: no name selected, no second search, no find box.
    QTest::keyClick(reader.list, Qt::Key_Up);
    // If this started anything, it would be a second search for "Тверь" beside the first.
    QTest::keyClick(reader.list, Qt::Key_F3);
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(reader.list->FileName().isEmpty());
    QCOMPARE(box.asked.size(), 1);
    QTest::keyClick(reader.list, Qt::Key_Escape);
    // Escape only gives the search up; its thread may need a moment to notice. An idle pool shows
    // that it has stopped reading.
    QTRY_COMPARE(store::readingPool().activeThreadCount(), 0);
    // A search given up is not a search without a match, so "не найдено" must not appear.
    QVERIFY(program.messages.isEmpty());

    // Once it ended, the keys count again.
    QTest::keyClick(reader.list, Qt::Key_End);
    QCOMPARE(reader.list->FileName(), store::dayFileName(5000, QStringLiteral("02.04.2012")));
}

void tst_find::findBeforeTheListWaitsForIt_data()
{
    // True presses Escape while the names are still awaited, which must give up the search but not
    // the listing.
    QTest::addColumn<bool>("escape");
    QTest::newRow("the list comes") << false;
    QTest::newRow("Escape meanwhile") << true;
}

// The names are held by a disk that stopped answering: Ctrl+F asks at once, and the search waits
// for the names without holding the screen.
void tst_find::findBeforeTheListWaitsForIt()
{
#ifdef Q_OS_WIN
    QSKIP("The listing is held through the C library's readdir().");
#else
    QFETCH(bool, escape);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    FindBoxRecorder box;
    const QStringList texts = {"Тверь весной", "Москва", "Приехали в Тверь."};
    for (int i = 0; i < texts.size(); ++i)
        program.writeFile(QStringLiteral("date/notes/archive/") + days.at(i),
                          store::encode(texts.at(i) + QStringLiteral("\r\n")));
    // Set before the screen is shown, so that the listing is caught from its start.
    stall::Hold hold(program.archive(), stall::Listing);
    QElapsedTimer clock;
    clock.start();
    Reader reader;
    reader.screen = program.shell.Show(QStringLiteral("readnote"));
    reader.list = control<FileListBox>(reader.screen, QStringLiteral("File1"));
    reader.viewer = control<TextBox>(reader.screen, QStringLiteral("Text1"));
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    // Makes sure the listing really is stuck; otherwise the names might come before Ctrl+F and the
    // test would prove nothing.
    QTRY_COMPARE(stall::held(), 1);
    QTest::qWait(100);

    box.answer = QStringLiteral("тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(box.asked.size(), 1);
    // Waiting, it is a search under way: the keys wait with it.
    QTest::keyClick(reader.list, Qt::Key_F3);
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(box.asked.size(), 1);
    if (escape)
        QTest::keyClick(reader.list, Qt::Key_Escape);
    // Counted from before the screen was shown, so it covers opening the screen and all the keys.
    // A call that waited for the held disk would run past it.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reader.list->ListCount(), 0);

    hold.letGo();
    QTRY_COMPARE(reader.list->ListCount(), 3);
    if (escape) {
        // Lets reading that is still going on finish, and the events it posted arrive, before
        // checking that no day was selected.
        QVERIFY(store::readingPool().waitForDone(30000));
        QCoreApplication::processEvents();
        QVERIFY(reader.list->FileName().isEmpty());
        // The second box is cancelled. It only has to open, which shows that the search given up
        // no longer holds the keys.
        box.answer.reset();
        QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(box.asked.size(), 2);
    } else {
        // Days 001 and 003 both match; the newest is taken first, as with a list already filled.
        // "Приехали в " is 11 characters.
        QTRY_COMPARE(reader.found(), QStringLiteral("003. 03.04.2012 11 Тверь"));
    }
    QVERIFY(program.messages.isEmpty());
    program.shell.End();
#endif
}

void tst_find::heldSearchHoldsNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("the close box") << false;
    QTest::newRow("Escape, then the close box") << true;
}

// The search is held opening a day file: Escape gives it up at once, and the close box ends the
// program without waiting for it.
void tst_find::heldSearchHoldsNothing()
{
#ifdef Q_OS_WIN
    QSKIP("The day file is held through the C library's open().");
#else
    // With Escape the search has been given up before the screen closes; without it the close box
    // meets a search still under way.
    QFETCH(bool, escape);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    FindBoxRecorder box;
    const Reader reader = openReader(program, {"Москва", "Псков", "Тверь"});
    QVERIFY(QTest::qWaitForWindowExposed(reader.screen));
    QCOMPARE(reader.list->ListCount(), 3);
    // Held only now, when the names are listed, so that what gets stuck is the search opening a
    // day file and not the screen's own loading.
    stall::Hold hold(program.archive(), stall::Opening);

    box.answer = QStringLiteral("Тверь");
    QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
    // Waits until the search is caught in the open() call, so that Escape and the close box really
    // meet a stuck thread.
    QTRY_COMPARE(stall::held(), 1);
    if (escape) {
        QTest::keyClick(reader.list, Qt::Key_Escape);
        // The keys count again at once.
        box.answer.reset();
        QTest::keyClick(reader.list, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(box.asked.size(), 2);
    }
    QElapsedTimer clock;
    clock.start();
    reader.screen->close();
    // Compared without waiting: the program has to end within close() itself, with the thread
    // still held.
    QVERIFY(program.shell.hasEnded());
    ProgramFixture::flushClosedScreens();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));

    // Let go at last, the search finds its match for no one.
    hold.letGo();
    // The screen is closed by now. The thread runs to its end and its posted events are delivered,
    // so a result that still reached for the screen or showed a message would turn up here.
    QVERIFY(store::readingPool().waitForDone(30000));
    QCoreApplication::processEvents();
    QVERIFY(program.messages.isEmpty());
#endif
}

// The test class is declared in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(tst_find)
#include "tst_find.moc"
