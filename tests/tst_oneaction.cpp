/*
 * Checks that while one action runs on a screen no second one starts, and that the item drawn as
 * chosen is the one Enter acts on. The first action is stretched through process-wide hooks:
 * store::seams::waitingForLock reports a save held up by OtherCopy's lock, and the box hooks of
 * platform::hooks() run test code where the user would be looking at a box. The second action is
 * made inside that pause; files, loaded screens and counts of boxes and quits are compared
 * afterwards. Hooks must be set before the first action, as the pause falls inside it.
 */
#include "OtherCopy.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/Diary.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace shell;

namespace {

const QString dayPath = QStringLiteral("date/notes/archive/001. 02.04.2012");
const QString notePath = QStringLiteral("date/notes/note");
const QByteArray oldDay = "[10:00:00]\r\nold\r\n\r\n\r\n";
const QString closeQuestion
    = QStringLiteral("Введённый текст не сохранён. Закрыть программу без сохранения?");

// Ways an action reaches a screen.
enum class Source { Press, Keys, Click, Queued };

// Moments an action runs long enough for a second one to arrive.
enum class Moment { LockWait, Box };

// Null when the screen did not open or its window did not become active in time. Key presses are
// sent to QApplication::focusWidget(), which needs an active window.
QWidget *open(ProgramFixture &program, const QString &screen)
{
    QWidget *shown = program.Show(screen);
    return shown && QTest::qWaitForWindowActive(shown) ? shown : nullptr;
}

// The editor as the reader hands it over, for the one day file.
QWidget *openEditor(ProgramFixture &program)
{
    program.writeFile(dayPath, oldDay);
    program.Show(QStringLiteral("readnote"));
    program.openEditorFromReader(0);
    program.settle();
    QWidget *editor = program.screen(QStringLiteral("EditNote"));
    return editor && QTest::qWaitForWindowActive(editor) ? editor : nullptr;
}

QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

QStringList inverse(const QWidget *screen)
{
    QStringList names;
    const QList<QLabel *> labels = screen->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (backColor(label) == black)
            names.append(label->objectName());
    }
    names.sort();
    return names;
}

// Runs once when a save begins to wait for the lock; counts every save that waited.
class LockWaits
{
public:
    explicit LockWaits(std::function<void()> first)
    {
        // The callback goes through a zero timer, so it runs from the event loop while the save is
        // still waiting, not inside the hook. Later waits just raise the count: a second save that
        // got as far as the lock would show as 2. The lambda holds this, hence the deleted copy
        // operations and the reset in the destructor.
        store::seams::waitingForLock = [this, first = std::move(first)] {
            if (++count == 1)
                QTimer::singleShot(0, first);
        };
    }
    ~LockWaits() { store::seams::waitingForLock = nullptr; }
    LockWaits(const LockWaits &) = delete;
    LockWaits &operator=(const LockWaits &) = delete;

    int count = 0;
};

// Every box a screen opens, recorded as the fixture records them; the first runs during() as
// it opens, and then lets queued calls run, as the box's own event loop would.
void duringTheFirstBox(ProgramFixture &program, std::function<void()> during, int &boxes)
{
    platform::Hooks &hooks = platform::hooks();
    const auto opened = [during, &boxes] {
        // Counting before during() keeps a box opened from within it from running during() again;
        // it shows up as a count of 2 instead.
        if (++boxes == 1) {
            during();
            QCoreApplication::processEvents();
        }
    };
    hooks.messageBox
        = [&program, opened](const QString &text, platform::MsgIcon icon, const QString &title) {
              program.messages.append({text, icon, title});
              opened();
          };
    hooks.question = [&program, opened](const QString &text, const QString &title) {
        program.questions.append({text, title});
        opened();
        return program.answer;
    };
    hooks.findBox = [opened](const QString &, const QString &, const QString &) {
        opened();
        return std::optional<QString>();
    };
}

// Item index of the screen as the source brings it: Ctrl+S stands for the save item where the
// screen has it, Enter on the item for the others.
void actOn(ProgramFixture &program, const QString &screen, int index, Source source)
{
    QLabel *label = program.item(screen, index);
    // A failed check here leaves only this helper; the calling test is marked as failed but runs
    // on.
    QVERIFY(label);
    switch (source) {
    case Source::Press: {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface && iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        break;
    }
    case Source::Keys:
        // Ctrl+S goes to the widget with the focus, as a shortcut typed in the text box would;
        // Enter goes to the label itself, focused or not.
        if (index == 0 && screen != QLatin1String("readnote"))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(label, Qt::Key_Return);
        break;
    case Source::Click:
        QTest::mouseClick(label, Qt::LeftButton);
        break;
    case Source::Queued:
        // Only posts the press. It runs when events are next processed, so callers process events
        // before they look at the outcome. The cast relies on the items being PushLabel objects.
        QMetaObject::invokeMethod(
            static_cast<PushLabel *>(label), &PushLabel::press, Qt::QueuedConnection);
        break;
    }
}

} // namespace

// Lets the enums be stored in a QVariant, as the QtTest data columns need; the macro has to stand
// at global scope.
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(Moment)

class tst_oneaction : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void nothingElseStartsWhileAnActionRuns_data();
    void nothingElseStartsWhileAnActionRuns();
    void nothingStartsUnderAFailureThatEndsTheProgram_data();
    void nothingStartsUnderAFailureThatEndsTheProgram();
    void closeBoxDuringTheWaitIsActedOnAfterTheSave_data();
    void closeBoxDuringTheWaitIsActedOnAfterTheSave();

    void theItemThatLooksChosenIsTheOneThatActs_data();
    void theItemThatLooksChosenIsTheOneThatActs();
    void downAndUpGoOnFromTheItemThePointerChose();
};

void tst_oneaction::cleanup()
{
    store::seams::waitingForLock = nullptr;
    ProgramFixture::checkNoScreenLeft();
}

void tst_oneaction::nothingElseStartsWhileAnActionRuns_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("first");
    QTest::addColumn<Moment>("moment");
    // What stands in the way before the first action: a day file or the note changed by another
    // copy, a folder gone (back when the box opens).
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("second");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    // Screens loaded at the end. A second action that got through can show here: in "notepad, lock
    // wait, go back" item 2 would lead to Form1, while the expected list stays at lumidary.
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("boxes");

    const QByteArray entry = "[12:30:00]\r\nA\r\n\r\n\r\n";
    // This is oldDay without its last line break, then the typed "A" and one closing break: the
    // blank line after "old" stays in front of it.
    const QByteArray edited = "[10:00:00]\r\nold\r\n\r\nA\r\n";
    const QByteArray other = "[11:00:00]\r\nother\r\n\r\n\r\n";
    // One row for each situation; the source is missing here because the loops below pair each row
    // with all four sources, 13 times 4 giving 52 runs.
    struct Row
    {
        const char *name;
        QString screen;
        int first;
        Moment moment;
        QString before;
        int second;
        QString file;
        QByteArray bytes;
        QStringList after;
        int boxes;
    };
    // In the lock-wait rows the first save succeeds, so the file holds its bytes and no box is
    // counted. In the box rows the first action is refused, fails, is declined or finds nothing to
    // do, so the file keeps what stood there before, or stays absent, and exactly one box is
    // counted.
    const QList<Row> rows = {
        {"entry, lock wait, save again",
         "addnote",
         0,
         Moment::LockWait,
         {},
         0,
         dayPath,
         entry,
         {"news"},
         0},
        {"entry, lock wait, go back",
         "addnote",
         0,
         Moment::LockWait,
         {},
         1,
         dayPath,
         entry,
         {"news"},
         0},
        {"editor, lock wait, save again",
         "EditNote",
         0,
         Moment::LockWait,
         {},
         0,
         dayPath,
         edited,
         {"readnote"},
         0},
        {"notepad, lock wait, save again",
         "lumidary",
         0,
         Moment::LockWait,
         {},
         0,
         notePath,
         "A\r\n",
         {"lumidary"},
         0},
        {"notepad, lock wait, go back",
         "lumidary",
         0,
         Moment::LockWait,
         {},
         2,
         notePath,
         "A\r\n",
         {"lumidary"},
         0},
        {"empty entry box, save again",
         "addnote",
         0,
         Moment::Box,
         "empty",
         0,
         dayPath,
         {},
         {"addnote"},
         1},
        {"empty entry box, go back",
         "addnote",
         0,
         Moment::Box,
         "empty",
         1,
         dayPath,
         {},
         {"addnote"},
         1},
        {"entry failed box, save again",
         "addnote",
         0,
         Moment::Box,
         "no archive",
         0,
         dayPath,
         {},
         {"addnote"},
         1},
        {"editor question, save again",
         "EditNote",
         0,
         Moment::Box,
         "changed",
         0,
         dayPath,
         other,
         {"EditNote"},
         1},
        {"editor question, go back",
         "EditNote",
         0,
         Moment::Box,
         "changed",
         1,
         dayPath,
         other,
         {"EditNote"},
         1},
        {"notepad question, save again",
         "lumidary",
         0,
         Moment::Box,
         "changed",
         0,
         notePath,
         other,
         {"lumidary"},
         1},
        {"notepad failed box, save again",
         "lumidary",
         0,
         Moment::Box,
         "no notes",
         0,
         notePath,
         {},
         {"lumidary"},
         1},
        {"find box, go back", "readnote", -1, Moment::Box, {}, 1, dayPath, oldDay, {"readnote"}, 1},
    };
    const QList<std::pair<const char *, Source>> sources = {{"screen reader", Source::Press},
                                                            {"keys", Source::Keys},
                                                            {"click", Source::Click},
                                                            {"queued call", Source::Queued}};
    for (const Row &row : rows) {
        for (const auto &[sourceName, source] : sources) {
            QTest::addRow("%s, %s", row.name, sourceName)
                << row.screen << row.first << row.moment << row.before << row.second << source
                << row.file << row.bytes << row.after << row.boxes;
        }
    }
}

// Whatever starts a second action while the first runs (in its wait for the lock, in a box it
// opened), the second never starts: the files hold what the first alone wrote.
void tst_oneaction::nothingElseStartsWhileAnActionRuns()
{
    QFETCH(QString, screen);
    QFETCH(int, first);
    QFETCH(Moment, moment);
    QFETCH(QString, before);
    QFETCH(int, second);
    QFETCH(Source, source);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, after);
    QFETCH(int, boxes);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.answer = false; // keep what another copy wrote
    if (screen == QLatin1String("readnote"))
        program.writeFile(dayPath, oldDay);
    QWidget *shown
        = screen == QLatin1String("EditNote") ? openEditor(program) : open(program, screen);
    QVERIFY(shown);
    // The expected bytes begin with this stamp, so nothing is saved until Label2 shows it.
    if (screen == QLatin1String("addnote"))
        QTRY_COMPARE(control<QLabel>(shown, QStringLiteral("Label2"))->text(),
                     QStringLiteral("[12:30:00]"));
    // The typed "A" gives the save something to write. The "empty" rows leave it out so that the
    // save opens its box instead, and the reader's text is left alone.
    if (auto *box = control<TextBox>(shown, QStringLiteral("Text1"));
        box && before != QLatin1String("empty") && screen != QLatin1String("readnote")) {
        box->moveCursor(QTextCursor::End);
        ProgramFixture::typeInto(box, QStringLiteral("A"));
    }

    const QString notes = program.path(QStringLiteral("date/notes"));
    // These come after the screen has loaded and been typed in: the save then meets a file that
    // differs from what was read, or a folder that is gone. Done before the screen opens, they
    // would simply be its starting state.
    if (before == QLatin1String("changed"))
        program.writeFile(file, "[11:00:00]\r\nother\r\n\r\n\r\n");
    else if (before == QLatin1String("no archive"))
        QVERIFY(QDir(program.archive()).removeRecursively());
    else if (before == QLatin1String("no notes"))
        QVERIFY(QDir(notes).removeRecursively());
    // The archive lies below date/notes, so mkpath restores both folders, and does nothing where
    // none was removed. With them back, a second save would succeed and write the file; the empty
    // bytes expected in the "failed box" rows would then not match.
    const auto putBack = [&] { QDir().mkpath(program.archive()); };

    int boxesSeen = 0;
    const auto actAgain = [&] { actOn(program, screen, second, source); };
    // Declared after program and the lambda they use, so they are destroyed first: waits clears
    // its hook, then other goes.
    std::unique_ptr<OtherCopy> other;
    std::unique_ptr<LockWaits> waits;
    if (moment == Moment::LockWait) {
        other = std::make_unique<OtherCopy>(notes);
        QVERIFY(other->isHeld());
        waits = std::make_unique<LockWaits>([&] {
            actAgain();
            // After what the second source queued: the other copy lets go.
            QMetaObject::invokeMethod(
                qApp, [&] { other->end(); }, Qt::QueuedConnection);
        });
    }
    duringTheFirstBox(
        program,
        [&] {
            putBack();
            actAgain();
        },
        boxesSeen);

    if (first >= 0)
        actOn(program, screen, first, Source::Click);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    // Anything the second source queued has its turn.
    QCoreApplication::processEvents();
    program.settle();

    // One wait means both that the first save did meet the lock and that no other save reached it.
    if (waits)
        QCOMPARE(waits->count, 1);
    QCOMPARE(boxesSeen, boxes);
    QCOMPARE(program.loaded(), after);
    QCOMPARE(program.readFile(file), bytes);
    QCOMPARE(program.quits, 0);
}

void tst_oneaction::nothingStartsUnderAFailureThatEndsTheProgram_data()
{
    QTest::addColumn<Source>("source");
    QTest::newRow("screen reader") << Source::Press;
    QTest::newRow("keys") << Source::Keys;
    QTest::newRow("click") << Source::Click;
    QTest::newRow("queued call") << Source::Queued;
}

// The failure comes from the reader's load, in no action; its report holds back a press all the
// same.
void tst_oneaction::nothingStartsUnderAFailureThatEndsTheProgram()
{
    QFETCH(Source, source);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QVERIFY(QDir(program.archive()).removeRecursively());
    int boxes = 0;
    QStringList underTheBox;
    duringTheFirstBox(
        program,
        [&] {
            actOn(program, QStringLiteral("readnote"), 0, source);
            QCoreApplication::processEvents();
            // Read while the box is up: afterwards the program has ended and no screen is loaded,
            // so a screen opened by the press could no longer be seen.
            underTheBox = program.loaded();
        },
        boxes);
    // The folder is found gone as the reader binds its list, or when the listing comes.
    program.shell.Show(QStringLiteral("readnote"));
    QTRY_COMPARE(boxes, 1);
    program.settle();
    QCoreApplication::processEvents();

    QCOMPARE(underTheBox, QStringList{QStringLiteral("readnote")});
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());
}

void tst_oneaction::closeBoxDuringTheWaitIsActedOnAfterTheSave_data()
{
    QTest::addColumn<bool>("saves");
    QTest::addColumn<bool>("answer");
    // The answer goes into the close question, so it counts only where questions is 1. The first
    // row answers "no" and still quits, as nothing is asked once the text is saved.
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("quits");

    QTest::newRow("saved: the program ends") << true << false << 0 << 1;
    QTest::newRow("failed, and the user lets the text go") << false << true << 1 << 1;
    QTest::newRow("failed, and the user keeps the text") << false << false << 1 << 0;
}

void tst_oneaction::closeBoxDuringTheWaitIsActedOnAfterTheSave()
{
    QFETCH(bool, saves);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, quits);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.answer = answer;
    QWidget *add = open(program, QStringLiteral("addnote"));
    QVERIFY(add);
    QTRY_COMPARE(control<QLabel>(add, QStringLiteral("Label2"))->text(),
                 QStringLiteral("[12:30:00]"));
    auto *box = control<TextBox>(add, QStringLiteral("Text1"));
    ProgramFixture::typeInto(box, QStringLiteral("A"));

    OtherCopy other(program.path(QStringLiteral("date/notes")));
    QVERIFY(other.isHeld());
    // Starts as true so that the check for a refused close fails if the callback never ran.
    bool closed = true;
    // The order matters: the close must arrive during the wait, and the archive must be gone
    // before the lock is let go, since the save goes on from there.
    LockWaits waits([&] {
        closed = add->close();
        // Meanwhile the archive goes away, and the save cannot put the entry in place.
        if (!saves)
            QDir(program.archive()).removeRecursively();
        other.end();
    });
    program.click(QStringLiteral("addnote"), 0);

    // The close was refused while the save waited, yet it is not lost: quits shows it taken up
    // afterwards, at once after a good save, or through the question after a failed one.
    QVERIFY(!closed);
    QCOMPARE(program.questions.size(), questions);
    if (questions)
        QCOMPARE(program.questions.first().text, closeQuestion);
    QCOMPARE(program.messages.size(), saves ? 0 : 1);
    QCOMPARE(program.quits, quits);
    if (saves)
        QCOMPARE(program.readFile(dayPath), QByteArray("[12:30:00]\r\nA\r\n\r\n\r\n"));
    if (!quits) {
        QCOMPARE(program.loaded(), QStringList{"addnote"});
        QCOMPARE(box->Text(), QStringLiteral("A"));
    }
}

void tst_oneaction::theItemThatLooksChosenIsTheOneThatActs_data()
{
    QTest::addColumn<QString>("screen");
    // Tab or Down presses from the screen's start focus to the item the keys choose.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("presses");
    // The pointer then goes onto this item, or the banner for -1.
    QTest::addColumn<int>("pointer");
    QTest::addColumn<QStringList>("looks");
    QTest::addColumn<QString>("after"); // what Enter leads to

    QTest::newRow("entry: save tabbed to, pointer on go back")
        << "addnote" << int(Qt::Key_Tab) << 1 << 1 << QStringList{"Label1(1)"} << "Form1";
    // Down takes the focus to item 0, then the pointer picks exit; Enter must quit, not open item
    // 0. "end" stands for that.
    QTest::newRow("menu: top item, pointer on exit")
        << "Form1" << int(Qt::Key_Down) << 1 << 3 << QStringList{"Label1(3)"} << "end";
    QTest::newRow("menu: top item, pointer on the banner")
        << "Form1" << int(Qt::Key_Down) << 1 << -1 << QStringList() << "Form1";
    QTest::newRow("reader: edit icon, pointer on go back")
        << "readnote" << int(Qt::Key_Tab) << 2 << 1 << QStringList{"Label1(1)"} << "Form1";
    // The box the user types in keeps the keys: Enter breaks the line there.
    QTest::newRow("entry: typing, pointer on save")
        << "addnote" << int(Qt::Key_Tab) << 0 << 0 << QStringList{"Label1(0)"} << "addnote";
}

void tst_oneaction::theItemThatLooksChosenIsTheOneThatActs()
{
    QFETCH(QString, screen);
    QFETCH(int, key);
    QFETCH(int, presses);
    QFETCH(int, pointer);
    QFETCH(QStringList, looks);
    QFETCH(QString, after);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.allowPassword(QStringLiteral("123456"));
    QWidget *shown = open(program, screen);
    QVERIFY(shown);
    QWidget *start = QApplication::focusWidget();
    // The start focus is the text box here. The typed "A" makes the entry worth saving, so an
    // Enter that wrongly reached save would leave a day file, which is checked at the end.
    if (screen == QLatin1String("addnote"))
        ProgramFixture::typeInto(start, QStringLiteral("A"));
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    if (pointer >= 0)
        program.hover(screen, pointer);
    else
        ProgramFixture::moveOver(control<QWidget>(shown, QStringLiteral("Image1")));
    QCOMPARE(inverse(shown), looks);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    program.settle();
    // Quitting leaves no loaded screen to name, so it is turned into "end" to fit the same column.
    QCOMPARE(program.quits > 0 ? QStringList{"end"} : program.loaded(), QStringList{after});
    QVERIFY(!program.fileExists(dayPath));
    // Without presses the text box kept the focus, so Enter belongs to it: "A" becomes "A\r\n" and
    // the inverse save item is not acted on. Only an addnote row has zero presses, which makes the
    // cast valid.
    if (presses == 0) {
        QCOMPARE(QApplication::focusWidget(), start);
        QCOMPARE(static_cast<TextBox *>(start)->Text(), QStringLiteral("A\r\n"));
    }
}

// The menu runs 0, 1, 4, 2 from the top down, not in index order. From 4, Down therefore leads to
// 2, not to 1 as it would from the earlier key choice of 0; from 1, Up leads to 0.
void tst_oneaction::downAndUpGoOnFromTheItemThePointerChose()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *menu = open(program, QStringLiteral("Form1"));
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("Label1(0)"));
    // "Блокнот", third from the top.
    program.hover(QStringLiteral("Form1"), 4);
    QCOMPARE(focusName(), QStringLiteral("Label1(4)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("Label1(2)"));
    // One black label shows that item 4 lost its look when the keys moved on, though the pointer
    // still rests there.
    QCOMPARE(inverse(menu), QStringList{"Label1(2)"});
    program.hover(QStringLiteral("Form1"), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(focusName(), QStringLiteral("Label1(0)"));
    QCOMPARE(inverse(menu), QStringList{"Label1(0)"});
}

QTEST_MAIN(tst_oneaction)
#include "tst_oneaction.moc"
