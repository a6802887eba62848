/*
 * Drives the diary's entry screen through the real widgets and checks the bytes it leaves in the
 * archive folder. A typical test builds a ProgramFixture with its own clock and files, shows
 * "addnote", fills Text1, clicks item 0 and reads the day file back. Two things reach the screen
 * after it opens and decide what a save writes: the count of day files, which settles the target
 * file, and the clock's tick, which replaces the "#wait.." heading. Tests therefore differ mainly
 * in what they change or wait for between opening and clicking. A saved entry is heading, text and
 * a blank line, put in front of what the file holds; a new file gets one more line break at its
 * end.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "wording/Messages.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

using namespace shell;

namespace {

// Compared whole with the message box's text, so a change to the program's wording must be made
// here too.
const QString emptyMessage = QStringLiteral("Всё, конечно, очень круто, но не нужно в ежедневник "
                                            "добавлять пустые записи, попробуй элементарно "
                                            "что-нибудь ввести.");

// The status goes in right after the date and brings its own leading space. The date is written
// out, so this fits only while the fixture's date is 02.04.2012.
QString greeting(const QString &status)
{
    return QStringLiteral("Здравствуй. Сегодня 02.04.2012") + status
           + QStringLiteral(" Максимальное кол-во записей за день, конечно же, неограничено, "
                            "поэтому пишите, пишите и пишите. Надеюсь программа нравится, удачи "
                            ";-)");
}

QLabel *label(QWidget *screen, const QString &name)
{
    return control<QLabel>(screen, name);
}

// Also used on the reader, whose viewer goes by the same name, Text1.
QPlainTextEdit *entryBox(QWidget *screen)
{
    return control<QPlainTextEdit>(screen, QStringLiteral("Text1"));
}

// Records every screen of a name that becomes visible, however briefly.
class ShowRecorder : public QObject
{
public:
    explicit ShowRecorder(const QString &name)
        : m_name(name)
    {
        // Installed on the application rather than on one widget, since the screen to watch for
        // may not exist yet. Only shows after this point are counted.
        qApp->installEventFilter(this);
    }
    ~ShowRecorder() override { qApp->removeEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The isWidgetType() test must come before the cast, as events of plain QObjects pass here
        // too. isWindow() leaves out child widgets that happen to bear the name.
        if (event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow() && watched->objectName() == m_name)
            ++shows;
        // False lets the event go on to its receiver; true would swallow it and change the program
        // under test.
        return false;
    }

private:
    QString m_name;
};

// Number 001 because the archive starts empty or holds just this file in the tests that use it.
const char dayFile[] = "date/notes/archive/001. 02.04.2012";

const QString password = QStringLiteral("Ключ-7q");

} // namespace

class tst_addnote : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void roadOfTwoEntriesOnOneDay();
    void newDayFileTakesTheNextNumber_data();
    void newDayFileTakesTheNextNumber();
    void onlyAWhollyEmptyEntryIsRefused_data();
    void onlyAWhollyEmptyEntryIsRefused();
    void entrySavedBeforeTheFirstTickIsHeadedWait();
    void greetingComesWithTheCountAndASaveBeforeItDoesNothing();
    void targetStaysTheDayTheScreenOpenedOn();
    void dayFileChangedMeanwhileKeepsItsContent_data();
    void dayFileChangedMeanwhileKeepsItsContent();
    void clockTheCodePageCannotHoldGivesWayToFixedFormats_data();
    void clockTheCodePageCannotHoldGivesWayToFixedFormats();
    void readerCountsUnseenAndIsLeftClosed_data();
    void readerCountsUnseenAndIsLeftClosed();
    void missingArchiveEndsTheProgram();
};

// Qt Test calls this after every test function and every data row, also after a failed one. The
// fixture is a local of the test, so it is already destroyed here, and a screen found now has
// outlived it.
void tst_addnote::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

// Walks menu, gate, entry screen, news, reader and entry screen again, so the second entry meets a
// file the program wrote itself.
void tst_addnote::roadOfTwoEntriesOnOneDay()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.allowPassword(password);
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 0);
    QCOMPARE(program.loaded(), QStringList{"PassForm"});
    ProgramFixture::typeInto(
        control<QWidget>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1")),
        password);
    program.click(QStringLiteral("PassForm"), 0);

    QWidget *add = program.screen(QStringLiteral("addnote"));
    QCOMPARE(program.loaded(), QStringList{"addnote"});
    QCOMPARE(label(add, QStringLiteral("Label3"))->text(),
             greeting(QStringLiteral(" и ты ещё не написал ни единой записи.")));
    program.time = QStringLiteral("10:00:00");
    // The save takes its heading from this label's clock, so the click has to wait until the new
    // time has ticked in; otherwise the entry could be headed "#wait..".
    QTRY_COMPARE(label(add, QStringLiteral("Label2"))->text(), QStringLiteral("[10:00:00]"));
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("T1"));
    program.click(QStringLiteral("addnote"), 0);
    QCOMPARE(program.loaded(), QStringList{"news"});
    QCOMPARE(program.readFile(dayFile), QByteArray("[10:00:00]\r\nT1\r\n\r\n\r\n"));

    program.click(QStringLiteral("news"), 1);
    QWidget *reader = program.screen(QStringLiteral("readnote"));
    auto *list = control<QListView>(reader, QStringLiteral("File1"));
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    // visualRect() is in viewport coordinates, hence the click goes to the viewport and not to the
    // list.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    // The viewer shows one line break fewer than the file holds: four in the file, three here.
    // toPlainText() gives them as \n.
    QCOMPARE(entryBox(reader)->toPlainText(), QStringLiteral("[10:00:00]\nT1\n\n"));

    program.click(QStringLiteral("readnote"), 0);
    QCOMPARE(program.loaded(), QStringList{"addnote"});
    // Fetched anew: the first entry screen was unloaded by its save, so the old pointer must not
    // be used.
    add = program.screen(QStringLiteral("addnote"));
    QCOMPARE(label(add, QStringLiteral("Label3"))->text(),
             greeting(QStringLiteral(" и ты уже сегодня у нас писал.")));
    program.time = QStringLiteral("12:30:00");
    QTRY_COMPARE(label(add, QStringLiteral("Label2"))->text(), QStringLiteral("[12:30:00]"));
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("Вторая\nстрока"));
    program.click(QStringLiteral("addnote"), 0);

    // The later entry stands first. Its Cyrillic is stored at one byte a letter, six for each
    // word, and the \n typed inside the text becomes \r\n.
    QCOMPARE(program.readFile(dayFile),
             QByteArray("[12:30:00]\r\n\xc2\xf2\xee\xf0\xe0\xff\r\n\xf1\xf2\xf0\xee\xea\xe0\r\n\r\n"
                        "[10:00:00]\r\nT1\r\n\r\n\r\n"));
    QCOMPARE(QDir(program.archive()).entryList(QDir::Files).size(), 1);
    QVERIFY(program.messages.isEmpty());
}

// The number is the count of files plus one, padded to three digits: 9 files give 010, 99 give
// 100. If the last file is today's, its own number is kept, so 99 files then give 099.
void tst_addnote::newDayFileTakesTheNextNumber_data()
{
    QTest::addColumn<int>("earlierDays");
    QTest::addColumn<bool>("lastIsToday");
    QTest::addColumn<QString>("target");
    QTest::newRow("empty folder") << 0 << false << "001. 02.04.2012";
    QTest::newRow("nine files") << 9 << false << "010. 02.04.2012";
    QTest::newRow("ninety-nine files") << 99 << false << "100. 02.04.2012";
    QTest::newRow("ninety-nine, the last today") << 99 << true << "099. 02.04.2012";
}

void tst_addnote::newDayFileTakesTheNextNumber()
{
    QFETCH(int, earlierDays);
    QFETCH(bool, lastIsToday);
    QFETCH(QString, target);
    ProgramFixture program;
    for (int n = 1; n <= earlierDays; ++n) {
        // Only the last file can bear today's date; the others share the day before and differ by
        // number alone.
        const bool today = lastIsToday && n == earlierDays;
        const QString date = today ? program.date : QStringLiteral("01.04.2012");
        program.writeFile(QStringLiteral("date/notes/archive/") + store::dayFileName(n, date),
                          "[09:00:00]\r\nold\r\n\r\n\r\n");
    }
    QWidget *add = program.Show(QStringLiteral("addnote"));
    QVERIFY(label(add, QStringLiteral("Label3"))
                ->text()
                .contains(lastIsToday ? QStringLiteral(" и ты уже сегодня у нас писал.")
                                      : QStringLiteral(" и ты ещё не написал ни единой записи.")));
    entryBox(add)->setPlainText(QStringLiteral("new"));
    program.click(QStringLiteral("addnote"), 0);

    // With no file for today this gives "#wait..", "new", a blank line and the closing break. With
    // one, the old entry comes between, and the closing break is the one that file already ended
    // with.
    const QByteArray expected = QByteArray("#wait..\r\nnew\r\n\r\n")
                                + (lastIsToday ? "[09:00:00]\r\nold\r\n\r\n" : "") + "\r\n";
    QCOMPARE(program.readFile(QStringLiteral("date/notes/archive/") + target), expected);
    // Writing into today's file adds none to the folder; a new day adds exactly one.
    QCOMPARE(QDir(program.archive()).entryList(QDir::Files).size(),
             lastIsToday ? earlierDays : earlierDays + 1);
}

void tst_addnote::onlyAWhollyEmptyEntryIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("spaces") << "   " << QByteArray("#wait..\r\n   \r\n\r\n\r\n");
    // Six breaks in all: one after the heading, the two typed, two after the text and one that
    // closes a new file.
    QTest::newRow("line breaks") << "\n\n" << QByteArray("#wait..\r\n\r\n\r\n\r\n\r\n\r\n");
    // An empty "saved" marks the row whose entry is refused.
    QTest::newRow("nothing") << "" << QByteArray();
}

void tst_addnote::onlyAWhollyEmptyEntryIsRefused()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, saved);
    ProgramFixture program;
    QWidget *add = program.Show(QStringLiteral("addnote"));
    entryBox(add)->setPlainText(text);
    // Taken after the text is set and before the click, so that a difference could come only from
    // the refused save.
    const QByteArray before = program.snapshot();
    program.click(QStringLiteral("addnote"), 0);
    if (saved.isEmpty()) {
        QCOMPARE(program.messages.size(), 1);
        QCOMPARE(program.messages.first().text, emptyMessage);
        QCOMPARE(program.messages.first().icon, platform::MsgIcon::Information);
        QCOMPARE(program.messages.first().title, QStringLiteral("Lumidary"));
        QCOMPARE(program.loaded(), QStringList{"addnote"});
        QCOMPARE(program.snapshot(), before);
    } else {
        QVERIFY(program.messages.isEmpty());
        QCOMPARE(program.loaded(), QStringList{"news"});
        QCOMPARE(program.readFile(dayFile), saved);
    }
}

// Nothing here waits for the clock, since a tick before the click would replace the heading being
// tested.
void tst_addnote::entrySavedBeforeTheFirstTickIsHeadedWait()
{
    ProgramFixture program;
    QWidget *add = program.Show(QStringLiteral("addnote"));
    QCOMPARE(label(add, QStringLiteral("Label2"))->text(), QStringLiteral("#wait.."));
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("quick"));
    program.click(QStringLiteral("addnote"), 0);
    QCOMPARE(program.readFile(dayFile), QByteArray("#wait..\r\nquick\r\n\r\n\r\n"));
}

void tst_addnote::greetingComesWithTheCountAndASaveBeforeItDoesNothing()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString dayFile = QStringLiteral("date/notes/archive/001. 02.04.2012");
    program.writeFile(dayFile, "[09:00:00]\r\nold\r\n\r\n\r\n");

    // Goes through the shell, which returns before the count is in. The fixture's own Show()
    // returns with it done, as other tests here read the full greeting straight after it.
    QWidget *add = program.shell.Show(QStringLiteral("addnote"));
    QCOMPARE(label(add, QStringLiteral("Label3"))->text(), QStringLiteral("Здравствуй. "));
    QVERIFY(QTest::qWaitForWindowExposed(add));
    QTRY_COMPARE(label(add, QStringLiteral("Label3"))->text(),
                 greeting(QStringLiteral(" и ты уже сегодня у нас писал.")));
    QCOMPARE(program.loaded(), QStringList{"addnote"});
    program.shell.Show(QStringLiteral("news"));
    program.shell.Close(QStringLiteral("addnote"));
    ProgramFixture::flushClosedScreens();

    // The count comes from a worker, which may be held by a slow disk. Until it is in, there is
    // no day file to write to: a save clicked meanwhile does nothing and keeps the text; once it
    // is in, the save finds today's file.
    add = program.shell.Show(QStringLiteral("addnote"));
    QVERIFY(add);
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("first"));
    // Sent straight to the item. The bare greeting checked next proves that the count was still
    // out when the click landed.
    QTest::mouseClick(program.item(QStringLiteral("addnote"), 0), Qt::LeftButton);
    QCOMPARE(label(add, QStringLiteral("Label3"))->text(), QStringLiteral("Здравствуй. "));
    QCOMPARE(program.readFile(dayFile), QByteArray("[09:00:00]\r\nold\r\n\r\n\r\n"));
    QVERIFY(program.shell.screen(QStringLiteral("addnote")));
    QCOMPARE(entryBox(add)->toPlainText(), QStringLiteral("first"));
    // Lets the count arrive; the same click that did nothing before now saves the text that was
    // kept.
    program.settle();
    program.click(QStringLiteral("addnote"), 0);
    QCOMPARE(program.readFile(dayFile),
             QByteArray("#wait..\r\nfirst\r\n\r\n[09:00:00]\r\nold\r\n\r\n\r\n"));
    QVERIFY(program.messages.isEmpty());
}

// Midnight passes while the screen is open: the heading follows the clock to 00:00:05, but the
// file stays that of 02.04.2012, and none is begun for the 3rd.
void tst_addnote::targetStaysTheDayTheScreenOpenedOn()
{
    ProgramFixture program;
    program.time = QStringLiteral("23:59:59");
    QWidget *add = program.Show(QStringLiteral("addnote"));
    program.date = QStringLiteral("03.04.2012");
    program.time = QStringLiteral("00:00:05");
    QTRY_COMPARE(label(add, QStringLiteral("Label2"))->text(), QStringLiteral("[00:00:05]"));
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("late"));
    program.click(QStringLiteral("addnote"), 0);
    QCOMPARE(program.readFile(dayFile), QByteArray("[00:00:05]\r\nlate\r\n\r\n\r\n"));
    QCOMPARE(QDir(program.archive()).entryList(QDir::Files).size(), 1);
}

void tst_addnote::dayFileChangedMeanwhileKeepsItsContent_data()
{
    QTest::addColumn<QByteArray>("atOpening");
    QTest::addColumn<QByteArray>("meanwhile");
    // The edited content lacks the usual blank lines at its end; it must be kept byte for byte,
    // not tidied.
    QTest::newRow("rewritten by the editor")
        << QByteArray("[09:00:00]\r\nA\r\n\r\n\r\n") << QByteArray("[09:00:00]\r\nA, edited\r\n");
    QTest::newRow("added to by another copy")
        << QByteArray("[09:00:00]\r\nA\r\n\r\n\r\n")
        << QByteArray("[11:00:00]\r\nB\r\n\r\n[09:00:00]\r\nA\r\n\r\n\r\n");
    QTest::newRow("begun by another copy")
        << QByteArray() << QByteArray("[11:00:00]\r\nB\r\n\r\n\r\n");
}

void tst_addnote::dayFileChangedMeanwhileKeepsItsContent()
{
    QFETCH(QByteArray, atOpening);
    QFETCH(QByteArray, meanwhile);
    ProgramFixture program;
    // Empty means that no file exists at opening, so the count finds no entry for today, yet the
    // save must still respect the one begun since.
    if (!atOpening.isEmpty())
        program.writeFile(dayFile, atOpening);
    QWidget *add = program.Show(QStringLiteral("addnote"));
    program.writeFile(dayFile, meanwhile);
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("C"));
    program.click(QStringLiteral("addnote"), 0);
    // The new entry in front of what the file held at the moment of saving.
    QCOMPARE(program.readFile(dayFile), "#wait..\r\nC\r\n\r\n" + meanwhile);
}

void tst_addnote::clockTheCodePageCannotHoldGivesWayToFixedFormats_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("Korean") << QStringLiteral("2012년 04월 02일")
                            << QStringLiteral("오후 12시 30분 00초");
    QTest::newRow("Japanese") << QStringLiteral("2012年04月02日") << QStringLiteral("12時30分00秒");
    QTest::newRow("Persian digits") << QStringLiteral("۱۳۹۱/۰۱/۱۴") << QStringLiteral("۱۲:۳۰:۰۰");
}

void tst_addnote::clockTheCodePageCannotHoldGivesWayToFixedFormats()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    ProgramFixture program;
    program.date = date;
    program.time = time;
    // The fallback date comes from the real clock, so it is read before and after: a run across
    // midnight may rightly give either day.
    const QString dayBefore = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    QWidget *add = program.Show(QStringLiteral("addnote"));
    // Without the Unicode option \d matches ASCII digits alone, so a clock left in Persian digits
    // fails here.
    const QRegularExpression clock(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]$"));
    QTRY_VERIFY(clock.match(label(add, QStringLiteral("Label2"))->text()).hasMatch());
    ProgramFixture::typeInto(entryBox(add), QStringLiteral("T"));
    program.click(QStringLiteral("addnote"), 0);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.loaded(), QStringList{"news"});

    // Named and headed by the fixed formats, taken a moment ago from the same clock.
    const QString dayAfter = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    const QStringList files = QDir(program.archive()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(files.first() == QStringLiteral("001. ") + dayBefore
                 || files.first() == QStringLiteral("001. ") + dayAfter,
             qUtf8Printable(files.first()));
    const QString written
        = store::decode(program.readFile(QStringLiteral("date/notes/archive/") + files.first()));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]\r\nT\r\n\r\n\r\n$"))
                 .match(written)
                 .hasMatch(),
             qUtf8Printable(written));
}

void tst_addnote::readerCountsUnseenAndIsLeftClosed_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("from the gate") << "PassForm";
    QTest::newRow("from the reader") << "readnote";
}

void tst_addnote::readerCountsUnseenAndIsLeftClosed()
{
    QFETCH(QString, from);
    ProgramFixture program;
    program.writeFile(QStringLiteral("date/notes/archive/001. 01.04.2012"), "a\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 02.04.2012"), "b\r\n");
    program.Show(from);
    // Made after the starting screen is up, so that the reader's own opening, in the row that
    // starts there, is not counted.
    ShowRecorder readerShows(QStringLiteral("readnote"));
    if (from == QLatin1String("readnote")) {
        // The reader leads to the entry screen by its own item 0; from the gate the step is made
        // by hand, which spares typing a password.
        program.click(from, 0);
    } else {
        program.Show(QStringLiteral("addnote"));
        program.shell.Close(from);
    }
    QCOMPARE(program.loaded(), QStringList{"addnote"});
    // Today's entry is reported although the reader never became visible, even for a moment.
    QCOMPARE(readerShows.shows, 0);
    QVERIFY(label(program.screen(QStringLiteral("addnote")), QStringLiteral("Label3"))
                ->text()
                .contains(QStringLiteral(" и ты уже сегодня у нас писал.")));
}

void tst_addnote::missingArchiveEndsTheProgram()
{
    ProgramFixture program;
    program.Show(QStringLiteral("Form1"));
    // Removed while the menu is open, so that it is the entry screen's count that meets the
    // missing folder.
    QVERIFY(QDir(program.archive()).removeRecursively());
    // Taken with the folder already gone: the final comparison shows that the failure left the
    // files as they were.
    const QByteArray before = program.snapshot();
    program.Show(QStringLiteral("addnote")); // the count, just after the first frame, fails
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Critical);
    QVERIFY(program.messages.first().text.contains(QDir::toNativeSeparators(program.archive())));
    QCOMPARE(program.quits, 1);
    QCOMPARE(program.snapshot(), before);
}

// The test class is declared in this source file, so moc's output must be included below it for
// its slots and meta-object to be built in.
QTEST_MAIN(tst_addnote)
#include "tst_addnote.moc"
