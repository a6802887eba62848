/*
 * Drives the password gate, PassForm, the way a user would: the main menu opens it, text is typed
 * into its box, one of its two items is clicked, and then the loaded screens, messages, quits and
 * files are compared. The tests build their own ProgramFixture and share one password hash, which
 * has to exist before the first of them runs. To look at the program in the middle of a check, the
 * test program defines libsodium's verify function itself, makes it wait while a Hold is alive and
 * then passes the call on to the library. Two event filters count paints, to show that the gate
 * stays alive and that the target arrives in a single frame.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "store/Password.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

#ifdef Q_OS_UNIX
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <dlfcn.h>
#include <sys/stat.h>
#endif

using namespace shell;

namespace {

// The fixtures' own password; the hash is made once, it takes a noticeable moment.
const QString password = QStringLiteral("Ключ-7q");
// Empty until initTestCase fills it. The data rows that cut or alter it are built later than that,
// so they see the finished hash.
QByteArray passwordHash;

// What stands where the settings file belongs.
enum Setting { NoFile, FolderInstead, PipeInstead, Lines };

// hashLine is the whole line of the settings file, key and quotes included, so a row can also
// leave the key out or give it no value. A hash has commas in it, such as ",t=2,", and the callers
// put it in quotes.
void writeSettings(const ProgramFixture &program, const QByteArray &hashLine)
{
    program.writeFile(QStringLiteral("lumidary.ini"),
                      "[web]\nurl=https://www.example.com/lumidary/\n\n[password]\n" + hashLine
                          + '\n');
}

// Looks the box up on the gate that is loaded now. A pointer kept from an earlier visit belongs to
// that visit's screen, so call this again after the gate is reopened.
QLineEdit *box(const ProgramFixture &program)
{
    return control<QLineEdit>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1"));
}

// The gate as the main menu opens it, item 0 for adding and 1 for reading.
QLineEdit *openGate(ProgramFixture &program, int menuItem)
{
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), menuItem);
    return box(program);
}

#ifdef Q_OS_UNIX
// A check of the password that takes as long as the test wants: while held, libsodium's check
// waits. It gives up after a while, so a gate that waits for it on its own thread still ends.
namespace slowHash {

// Guards the three values below, which the test reads while the check may be running on another
// thread.
std::mutex guard;
// Signalled when holding turns false; the held check sleeps on it.
std::condition_variable letGoNow;
bool holding = false;
// Calls that are inside the wait at this moment. It goes up and down with the calls themselves, so
// a new Hold leaves it alone.
int waiting = 0;
// Calls since the last Hold was made, finished or not.
int calls = 0;

// Holds back password checks for as long as it lives or until letGo. Make it after the fixture:
// locals go in reverse order, so a test that returns early on a failed QVERIFY releases the check
// before the fixture is torn down.
class Hold
{
public:
    Hold()
    {
        const std::lock_guard<std::mutex> lock(guard);
        // Set before the test clicks, so the check cannot slip through before the hold is in
        // place.
        holding = true;
        calls = 0;
    }
    ~Hold() { letGo(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    // May run twice, once from the test and once from the destructor; the second run finds holding
    // already false and wakes nobody.
    void letGo()
    {
        {
            const std::lock_guard<std::mutex> lock(guard);
            holding = false;
        }
        // Called after the lock is gone, so a woken check can take the mutex straight away.
        letGoNow.notify_all();
    }
};

// Tells a test that the check has really begun: 1 means that one call sits in the wait.
int held()
{
    const std::lock_guard<std::mutex> lock(guard);
    return waiting;
}

// Tells whether a further check was started, even one that has already ended.
int checks()
{
    const std::lock_guard<std::mutex> lock(guard);
    return calls;
}

} // namespace slowHash
#endif

} // namespace

#ifdef Q_OS_UNIX
// Takes the place of libsodium's for this test program.
extern "C" int
crypto_pwhash_str_verify(const char *str, const char *const passwd, unsigned long long passwdlen)
{
    using namespace slowHash;
    {
        // The lock covers the counting and the wait but not the real check below, which is slow
        // and would otherwise block held() and checks().
        std::unique_lock<std::mutex> lock(guard);
        ++calls;
        ++waiting;
        // With no Hold the condition is true at once and nothing is delayed. While it waits the
        // mutex is free, so held() can read the count; after 5 seconds the call goes on even if
        // holding is still true.
        letGoNow.wait_for(lock, std::chrono::seconds(5), [] { return !holding; });
        --waiting;
    }
    using Verify = int (*)(const char *, const char *, unsigned long long);
    // RTLD_NEXT finds the next definition after this one, the library's own; a plain call by name
    // would come back here without end. The static keeps the result, so the lookup is done once.
    static const auto real = reinterpret_cast<Verify>(dlsym(RTLD_NEXT, "crypto_pwhash_str_verify"));
    return real(str, passwd, passwdlen);
}
#endif

// Lets Setting be a column type for addColumn and QFETCH. The macro has to stand outside any
// namespace, which is why it is not beside the enum.
Q_DECLARE_METATYPE(Setting)

class tst_passform : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before the rest, cleanup after
    // every test or data row, and a slot ending in _data supplies the rows for its namesake.
    void initTestCase();
    void cleanup();

    void gateStandsAsLaidOut();
    void rightPasswordOpensTheTarget_data();
    void rightPasswordOpensTheTarget();
    void wrongPasswordKeepsTheScreenSilent();
    void emptyBoxNeverOpens();
    void eleventhCharacterIsRefused();
    void enterDoesNotConfirm();
    void backItemReturnsToTheMenuWithoutChecking();
    void eachVisitStartsEmptyWithAFreshTarget();
    void missingOrBrokenSettingOpensNothingAndSaysWhy_data();
    void missingOrBrokenSettingOpensNothingAndSaysWhy();
    void gateAnswersWhileThePasswordIsChecked();
    void pressDuringTheCheckStartsNothing_data();
    void pressDuringTheCheckStartsNothing();
    void closeBoxDuringTheCheckEndsTheProgram();
    void targetFailingUnseenSaysNothingOnAWrongPassword_data();
    void targetFailingUnseenSaysNothingOnAWrongPassword();
    void targetComesInOneFrameAsItLooksUnguarded_data();
    void targetComesInOneFrameAsItLooksUnguarded();
};

void tst_passform::initTestCase()
{
    passwordHash = store::hashPassword(password);
    // When initTestCase fails, Qt Test runs none of the tests, so they need not cope with an empty
    // hash.
    QVERIFY(!passwordHash.isEmpty());
}

void tst_passform::cleanup()
{
    // Runs when the test function has returned, so its local fixture and the screens in it should
    // be gone by now.
    ProgramFixture::checkNoScreenLeft();
}

void tst_passform::gateStandsAsLaidOut()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    // Shown directly and not through the menu, so no target has been chosen; the tag checked
    // further down is empty for that reason.
    QWidget *gate = program.Show(QStringLiteral("PassForm"));
    QVERIFY(QTest::qWaitForWindowExposed(gate));
    QCOMPARE(gate->windowTitle(), QStringLiteral("Lumidary#ChangePassLogin"));
    QCOMPARE(gate->geometry(), QRect(282, 244, 297, 156));

    auto *prompt = gate->findChild<QLabel *>(QStringLiteral("Label2"));
    QVERIFY(prompt);
    QCOMPARE(prompt->text(),
             QStringLiteral("По какой-то причине программе пришлось спросить\n"
                            "у Вас пароль. Если знаете пароль — введите его."));
    QCOMPARE(prompt->geometry(), QRect(15, 16, 269, 29));
    QCOMPARE(prompt->alignment(), Qt::AlignCenter);

    QLineEdit *text1 = box(program);
    QVERIFY(text1);
    QCOMPARE(text1->geometry(), QRect(16, 48, 265, 25));
    QCOMPARE(text1->alignment(), Qt::AlignCenter);
    // The fixtures' password has 7 characters, so it fits, and so does the 8-character wrong one
    // used further down.
    QCOMPARE(text1->maxLength(), 10);
    QVERIFY(tag(text1).isEmpty());
    ProgramFixture::typeInto(text1, QStringLiteral("аБ c"));
    // Every character is masked, the space too: the four of "аБ c" show as four signs, while
    // text() still gives what was typed.
    QCOMPARE(text1->displayText(), QStringLiteral("####"));
    QCOMPARE(text1->text(), QStringLiteral("аБ c"));

    const QStringList captions
        = {"Я ввёл и готов проследовать дальше.", "Я не знаю пароль и хочу вернуться."};
    for (int i = 0; i < 2; ++i) {
        QLabel *item = program.item(QStringLiteral("PassForm"), i);
        QVERIFY(item);
        QCOMPARE(item->text(), captions.at(i));
        // The items are 24 pixels apart and 17 high: the first covers rows 80 to 96 and the second
        // starts at 104.
        QCOMPARE(item->geometry(), QRect(16, i == 0 ? 80 : 104, 265, 17));
    }
}

void tst_passform::rightPasswordOpensTheTarget_data()
{
    QTest::addColumn<int>("menuItem");
    QTest::addColumn<QString>("target");
    QTest::newRow("add an entry") << 0 << "addnote";
    QTest::newRow("read the diary") << 1 << "readnote";
}

void tst_passform::rightPasswordOpensTheTarget()
{
    QFETCH(int, menuItem);
    QFETCH(QString, target);
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, menuItem);
    QVERIFY(text1);
    // The box's tag carries the name of the screen that the gate leads to, and it is set before
    // anything is typed.
    QCOMPARE(tag(text1), target);
    ProgramFixture::typeInto(text1, password);
    // The result is compared right after this with no retry, so program.click must not return
    // before the check has been answered.
    program.click(QStringLiteral("PassForm"), 0);
    // The add screen borrows the reader while it loads; only the target may stay.
    QCOMPARE(program.loaded(), QStringList{target});
    QVERIFY(program.screen(target)->isVisible());
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.quits, 0);
}

void tst_passform::wrongPasswordKeepsTheScreenSilent()
{
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, 1);
    // Taken with the gate already up, so that just the attempts themselves can make a difference
    // to it.
    const QByteArray before = program.snapshot();
    // Case, a missing or an extra character: each is a different password.
    for (const QString &wrong : {QStringLiteral("ключ-7q"),
                                 QStringLiteral("Ключ-7"),
                                 QStringLiteral("Ключ-7qq"),
                                 QStringLiteral(" Ключ-7q")}) {
        // A refused text stays in the box, and typing the next one would add to it.
        text1->clear();
        ProgramFixture::typeInto(text1, wrong);
        program.click(QStringLiteral("PassForm"), 0);
        QCOMPARE(program.loaded(), QStringList{"PassForm"});
        QCOMPARE(text1->text(), wrong);
    }
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.snapshot(), before);

    // Four refusals do not lock the gate: the right password still opens the target on the same
    // visit.
    text1->clear();
    ProgramFixture::typeInto(text1, password);
    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.loaded(), QStringList{"readnote"});
}

void tst_passform::emptyBoxNeverOpens()
{
    ProgramFixture program;
    // Even a hash made of nothing must not let an empty box through; it says why nothing can.
    writeSettings(program, "hash=\"" + store::hashPassword(QString()) + '"');
    // Nothing is typed, so the box is empty when the proceed item is clicked.
    openGate(program, 0);
    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.loaded(), QStringList{"PassForm"});
    QCOMPARE(program.messages.size(), 1);
    QVERIFY2(program.messages.first().text.contains(QStringLiteral("пустой пароль")),
             qUtf8Printable(program.messages.first().text));
}

void tst_passform::eleventhCharacterIsRefused()
{
    ProgramFixture program;
    QLineEdit *text1 = openGate(program, 0);
    // Eleven letters go in; the box takes ten and drops the last one, "й".
    ProgramFixture::typeInto(text1, QStringLiteral("абвгдеёжзий"));
    QCOMPARE(text1->text(), QStringLiteral("абвгдеёжзи"));
}

void tst_passform::enterDoesNotConfirm()
{
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, 0);
    ProgramFixture::typeInto(text1, password);
    // The right password is in the box, so a key that confirmed would lead on to addnote. Return
    // is the main key, Enter the one on the keypad.
    QTest::keyClick(text1, Qt::Key_Return);
    QTest::keyClick(text1, Qt::Key_Enter);
    QCOMPARE(program.loaded(), QStringList{"PassForm"});
    QCOMPARE(text1->text(), password);
}

void tst_passform::backItemReturnsToTheMenuWithoutChecking()
{
    ProgramFixture program; // no settings file: looking at the password would say so
    QLineEdit *text1 = openGate(program, 1);
    ProgramFixture::typeInto(text1, password);
    program.click(QStringLiteral("PassForm"), 1);
    QCOMPARE(program.loaded(), QStringList{"Form1"});
    QVERIFY(program.messages.isEmpty());
}

void tst_passform::eachVisitStartsEmptyWithAFreshTarget()
{
    ProgramFixture program;
    QLineEdit *text1 = openGate(program, 0);
    ProgramFixture::typeInto(text1, QStringLiteral("typed"));
    program.click(QStringLiteral("PassForm"), 1);
    // Gets rid of the gate closed by the back item, so the lookup below cannot meet the old box
    // with "typed" still in it.
    ProgramFixture::flushClosedScreens();

    program.click(QStringLiteral("Form1"), 1);
    text1 = box(program);
    QVERIFY(text1);
    QVERIFY(text1->text().isEmpty());
    // The first visit came through item 0 and this one through item 1; a target left over from
    // before would read addnote.
    QCOMPARE(tag(text1), QStringLiteral("readnote"));
}

void tst_passform::missingOrBrokenSettingOpensNothingAndSaysWhy_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QByteArray>("hashLine");
    QTest::addColumn<QString>("why");
    // For NoFile the test creates nothing, and the fixture does not write a settings file unasked.
    QTest::newRow("no settings file") << NoFile << QByteArray() << "не найден";
    QTest::newRow("a folder in its place")
        << FolderInstead << QByteArray() << "Не удалось прочитать файл настроек";
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here;
    // a program that simply opened it would hang.
    QTest::newRow("a pipe in its place")
        << PipeInstead << QByteArray() << "(на этом месте не обычный файл)";
    QTest::newRow("no hash") << Lines << QByteArray("other=1") << "нет пароля";
    QTest::newRow("empty hash") << Lines << QByteArray("hash=") << "нет пароля";
    QTest::newRow("not a hash") << Lines << QByteArray("hash=letmein") << "нет пароля";
    // The first 40 characters still begin like a real hash, so looking at the beginning alone
    // would not catch this row.
    QTest::newRow("cut short") << Lines << "hash=\"" + passwordHash.left(40) + '"' << "нет пароля";
    // Checking a password pays what the hash asks: minutes, or gigabytes.
    QTest::newRow("3000 passes") << Lines
                                 << "hash=\""
                                        + QByteArray(passwordHash).replace(",t=2,", ",t=3000,")
                                        + '"'
                                 << "нет пароля";
    // 4194304 KiB is 4 GB, against 64 MB for the usual 65536. This row and the one above replace
    // the exact cost text in the hash. If hashPassword ever writes other costs, the replacement
    // finds nothing, the hash stays good, the gate opens and the row fails.
    QTest::newRow("4 GB") << Lines
                          << "hash=\"" + QByteArray(passwordHash).replace("m=65536,", "m=4194304,")
                                 + '"'
                          << "нет пароля";
    // This hash is well formed, so it gets a message of its own, although the text typed in the
    // test is not empty.
    QTest::newRow("a hash of an empty password")
        << Lines << "hash=\"" + store::hashPassword(QString()) + '"' << "пустой пароль";
}

void tst_passform::missingOrBrokenSettingOpensNothingAndSaysWhy()
{
    QFETCH(Setting, setting);
    QFETCH(QByteArray, hashLine);
    QFETCH(QString, why);
    ProgramFixture program;
    if (setting == FolderInstead)
        QVERIFY(QDir(program.appPath()).mkdir(QStringLiteral("lumidary.ini")));
    else if (setting == Lines)
        writeSettings(program, hashLine);
#ifdef Q_OS_UNIX
    else if (setting == PipeInstead)
        QCOMPARE(mkfifo(QFile::encodeName(program.path(QStringLiteral("lumidary.ini"))).constData(),
                        0600),
                 0);
#else
    else if (setting == PipeInstead)
        QSKIP("no pipe can stand in a folder here");
#endif
    // Makes sure the pipe row does not run with nothing there, which would be the missing file's
    // case.
    QVERIFY(setting != PipeInstead || program.fileExists(QStringLiteral("lumidary.ini")));
    QLineEdit *text1 = openGate(program, 0);
    ProgramFixture::typeInto(text1, password);
    const QByteArray before = program.snapshot();
    program.click(QStringLiteral("PassForm"), 0);

    QCOMPARE(program.loaded(), QStringList{"PassForm"});
    QCOMPARE(text1->text(), password);
    QCOMPARE(program.snapshot(), before);
    QCOMPARE(program.messages.size(), 1);
    const QString text = program.messages.first().text;
    QVERIFY2(text.contains(why), qUtf8Printable(text));
    // The message has to name the full path, written with the platform's separators, and below
    // that the tool lumidary-passwd.
    QVERIFY2(text.contains(QDir::toNativeSeparators(program.path(QStringLiteral("lumidary.ini")))),
             qUtf8Printable(text));
    QVERIFY2(text.contains(QStringLiteral("lumidary-passwd")), qUtf8Printable(text));
    // What was typed must not be repeated in a message that others might see.
    QVERIFY(!text.contains(password));
}

namespace {

// Counts the frames a widget paints.
class Paints : public QObject
{
public:
    // Watches this one widget; paints of its children are not counted. Qt drops the filter by
    // itself when this object is destroyed.
    explicit Paints(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        count += event->type() == QEvent::Paint;
        // False lets the event go on to the widget, which therefore still paints.
        return false;
    }
};

} // namespace

void tst_passform::gateAnswersWhileThePasswordIsChecked()
{
#ifndef Q_OS_UNIX
    QSKIP("libsodium's check cannot be held here");
#else
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, 1);
    ProgramFixture::typeInto(text1, password);
    QWidget *gate = program.screen(QStringLiteral("PassForm"));
    QVERIFY(QTest::qWaitForWindowExposed(gate));
    slowHash::Hold hold;
    // Clicked directly and not through program.click, because the test has to go on while the
    // check is held.
    QTest::mouseClick(program.item(QStringLiteral("PassForm"), 0), Qt::LeftButton);
    // This also shows that the check runs on another thread. On the gate's own thread the wait
    // would block this loop for its 5 seconds and be over, with the count back at 0, before held()
    // could be read.
    QTRY_COMPARE(slowHash::held(), 1);

    // The event loop turns: the gate repaints and the clicked item follows the pointer.
    Paints paints(gate);
    gate->update();
    QTRY_VERIFY(paints.count > 0);
    QVERIFY(gate->isVisible());
    // The target is already loaded during the check but stays hidden until the answer is in.
    QVERIFY(program.screen(QStringLiteral("readnote")));
    QVERIFY(!program.screen(QStringLiteral("readnote"))->isVisible());

    hold.letGo();
    QTRY_COMPARE(program.loaded(), QStringList{"readnote"});
    QVERIFY(program.screen(QStringLiteral("readnote"))->isVisible());
    QVERIFY(program.messages.isEmpty());
#endif
}

void tst_passform::pressDuringTheCheckStartsNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("how");
    // The right password: a second press would open the target twice, or go back over it.
    QTest::newRow("a click on proceed") << password << 0 << "click";
    QTest::newRow("Enter on proceed") << password << 0 << "Enter";
    QTest::newRow("a screen reader's press on proceed") << password << 0 << "press";
    QTest::newRow("a click on back") << password << 1 << "click";
    QTest::newRow("Enter on back") << password << 1 << "Enter";
    // A wrong one: a second check would start.
    QTest::newRow("wrong, a click on proceed") << QStringLiteral("ключ") << 0 << "click";
}

void tst_passform::pressDuringTheCheckStartsNothing()
{
#ifndef Q_OS_UNIX
    QSKIP("libsodium's check cannot be held here");
#else
    QFETCH(QString, typed);
    QFETCH(int, item);
    QFETCH(QString, how);
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, 0);
    ProgramFixture::typeInto(text1, typed);
    slowHash::Hold hold;
    QTest::mouseClick(program.item(QStringLiteral("PassForm"), 0), Qt::LeftButton);
    QTRY_COMPARE(slowHash::held(), 1);

    // The second press goes to the item under test, which may be the back item; the first press
    // was on proceed in every row.
    QLabel *label = program.item(QStringLiteral("PassForm"), item);
    QVERIFY(label);
    if (how == QLatin1String("click")) {
        QTest::mouseClick(label, Qt::LeftButton);
    } else if (how == QLatin1String("Enter")) {
        label->setFocus();
        QTest::keyClick(label, Qt::Key_Return);
    } else {
        // The accessible press reaches the label's action without a mouse or key event, so
        // ignoring input events alone would not stop it.
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(label);
        QVERIFY(access && access->actionInterface());
        access->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    // Delivers whatever the press may have queued, so that the comparisons below would notice it.
    QCoreApplication::processEvents();
    // Counts the menu alone, since the hidden target may be loaded beside the gate at this point.
    QCOMPARE(program.loaded().count(QStringLiteral("Form1")), 0);
    QCOMPARE(slowHash::checks(), 1);

    hold.letGo();
    program.settle();
    // A match needs 1 check. After a mismatch the hash is also tried against an empty password,
    // which makes 2. A press that had been kept for later would raise either number.
    QCOMPARE(slowHash::checks(), typed == password ? 1 : 2); // the wrong one: also the empty one
    QCOMPARE(program.loaded(),
             typed == password ? QStringList{"addnote"} : QStringList{"PassForm"});
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.quits, 0);
#endif
}

void tst_passform::closeBoxDuringTheCheckEndsTheProgram()
{
#ifndef Q_OS_UNIX
    QSKIP("libsodium's check cannot be held here");
#else
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, 1);
    ProgramFixture::typeInto(text1, password);
    const QByteArray before = program.snapshot();
    slowHash::Hold hold;
    QTest::mouseClick(program.item(QStringLiteral("PassForm"), 0), Qt::LeftButton);
    QTRY_COMPARE(slowHash::held(), 1);

    // Nothing is being written: the close box ends the program at once, as it does on this
    // screen at any other time.
    const QPointer<QWidget> gate = program.screen(QStringLiteral("PassForm"));
    QVERIFY(gate);
    // The check is still held here, so the quit counted on the next line did not wait for its
    // answer.
    gate->close();
    QCOMPARE(program.quits, 1);
    QVERIFY(program.loaded().isEmpty());

    // The answer now arrives for a gate that is already closed. It must not open the target, say
    // anything or quit a second time.
    hold.letGo();
    program.settle();
    ProgramFixture::flushClosedScreens();
    // The QPointer turns null when the widget is deleted, so this shows that the gate was freed
    // and not merely hidden.
    QVERIFY(!gate);
    QVERIFY(program.loaded().isEmpty());
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.quits, 1);
    QCOMPARE(program.snapshot(), before);
#endif
}

void tst_passform::targetFailingUnseenSaysNothingOnAWrongPassword_data()
{
    QTest::addColumn<int>("menuItem");
    QTest::addColumn<QString>("target");
    QTest::newRow("add an entry") << 0 << "addnote";
    QTest::newRow("read the diary") << 1 << "readnote";
}

// The target is built while the password is checked; a diary it cannot read is the diary's
// news, and only the right password hears it.
void tst_passform::targetFailingUnseenSaysNothingOnAWrongPassword()
{
    QFETCH(int, menuItem);
    QFETCH(QString, target);
    ProgramFixture program;
    program.allowPassword(password);
    QLineEdit *text1 = openGate(program, menuItem);
    // Done after the gate is open but before proceed is clicked, because the target is built
    // during the check and has to meet the damage.
    QVERIFY(QDir(program.archive()).removeRecursively());
    // With a plain file under that name, the folder can be neither read nor created again.
    program.writeFile(QStringLiteral("date/notes/archive"), "not a folder");

    ProgramFixture::typeInto(text1, QStringLiteral("ключ"));
    program.click(QStringLiteral("PassForm"), 0);
    // The target that failed is gone again, and the gate is ready for the next try.
    QCOMPARE(program.loaded(), QStringList{"PassForm"});
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.quits, 0);

    text1->clear();
    ProgramFixture::typeInto(text1, password);
    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.messages.size(), 1);
    QVERIFY2(program.messages.first().text.contains(QDir::toNativeSeparators(program.archive())),
             qUtf8Printable(program.messages.first().text));
    // Behind the right password the same failure is told once and ends the program.
    QCOMPARE(program.quits, 1);
}

namespace {

// The frames a screen paints where they can be seen, from a widget's first paint on.
class ScreenFrames : public QObject
{
public:
    explicit ScreenFrames(const QString &screen)
        : m_screen(screen)
    {
        // Installed on the application because the screen does not exist yet; the filter sees the
        // events of all widgets and picks its own by object name.
        qApp->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->objectName() == m_screen) {
            auto *widget = qobject_cast<QWidget *>(watched);
            // Drawing a hidden screen sends paint events too, and these do not count. The cast
            // gives null for a watched object that is not a widget.
            count += widget && widget->isWindow() && widget->isVisible();
        }
        return false;
    }

private:
    QString m_screen;
};

// What the window system holds of a shown screen, as drawn into its window, but for a clock that
// may have ticked.
QImage windowPixels(QWidget *screen)
{
    // Reads the pixels from the window system; QWidget::grab would paint the screen afresh and not
    // show what really reached the window.
    QImage pixels = screen->screen()->grabWindow(screen->winId()).toImage();
    if (screen->objectName() == QLatin1String("addnote")) {
        QPainter painter(&pixels);
        // Both pictures get the same red patch over the clock, so a second that passes between
        // them makes no difference.
        painter.fillRect(control<QLabel>(screen, QStringLiteral("Label2"))->geometry(), Qt::red);
    }
    return pixels;
}

} // namespace

void tst_passform::targetComesInOneFrameAsItLooksUnguarded_data()
{
    QTest::addColumn<int>("menuItem");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("days");
    QTest::newRow("add an entry") << 0 << "addnote" << 3;
    QTest::newRow("read the diary") << 1 << "readnote" << 3;
    QTest::newRow("read an empty diary") << 1 << "readnote" << 0;
}

// The target is made and drawn once unseen while the password is checked; what then reaches the
// screen is one frame, the same as the target shown without the gate.
void tst_passform::targetComesInOneFrameAsItLooksUnguarded()
{
    QFETCH(int, menuItem);
    QFETCH(QString, target);
    QFETCH(int, days);
    QImage unguarded;
    // The round without the gate comes first, since its picture is what the gated round is
    // compared with. Each round has a fixture of its own.
    for (const bool gate : {false, true}) {
        ProgramFixture program;
        program.allowPassword(password);
        // Day 2, for example, is dated 02.03.2012. The pattern puts a fixed 0 before the number,
        // so it suits up to 9 days; with 0 days the loop writes nothing and the diary is empty.
        for (int day = 1; day <= days; ++day)
            program.writeFile(QStringLiteral("date/notes/archive/")
                                  + store::dayFileName(day, QStringLiteral("0%1.03.2012").arg(day)),
                              "[12:00:00]\r\nтекст\r\n");
        // Made before the target can appear, so its first frame is not missed.
        ScreenFrames frames(target);
        if (gate) {
            QLineEdit *text1 = openGate(program, menuItem);
            ProgramFixture::typeInto(text1, password);
            // Through the event loop, as the check's answer comes to a user.
            QTest::mouseClick(program.item(QStringLiteral("PassForm"), 0), Qt::LeftButton);
            // Being loaded is not enough, as the target already exists, hidden, while the check
            // runs.
            QTRY_VERIFY(program.screen(target) && program.screen(target)->isVisible());
        } else {
            program.Show(target);
        }
        QWidget *shown = program.screen(target);
        QVERIFY(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // An exposed window may not have painted yet, and the picture taken below needs a finished
        // frame.
        QTRY_VERIFY(frames.count > 0);
        // A second frame would come from what the showing queued.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(frames.count, 1);
        const QImage pixels = windowPixels(shown);
        QVERIFY(!pixels.isNull());
        if (gate)
            QCOMPARE(pixels, unguarded);
        else
            unguarded = pixels;
    }
}

// Creates the QApplication that widgets need and runs the slots. The moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(tst_passform)
#include "tst_passform.moc"
