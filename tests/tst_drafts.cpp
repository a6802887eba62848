/*
 * Types into the three writing screens of the program and follows the draft file that keeps the
 * unsaved text, from its first writing until it is saved, dropped or offered back. ProgramFixture
 * plays the program and its user: offers and offerAnswer belong to the question about a draft,
 * questions and answer to the others, and an answer must be set before the step that asks. A
 * second fixture on files put into its folder stands for the next start. Drafts are written in the
 * background, so store::waitForWriting comes before most looks at the disk.
 */
#include "FileBytes.h"
#include "ProgramFixture.h"

#include "shell/TextBox.h"
#include "store/DiaryFolders.h"
#include "store/Drafts.h"
#include "store/Worker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace shell;

namespace {

// The wording is part of what is tested: the fixture records what was asked, and the texts tell
// the offer of a draft and the warning at closing from other questions.
const QString question = QStringLiteral("Остался текст, который вы не сохранили. Вернуть его?");
const QString closeQuestion
    = QStringLiteral("Введённый текст не сохранён. Закрыть программу без сохранения?");
const QString dayPath = QStringLiteral("date/notes/archive/001. 02.04.2012");
const QString secondDayPath = QStringLiteral("date/notes/archive/002. 03.04.2012");
const QString notePath = QStringLiteral("date/notes/note");
const QByteArray oldText = "old\r\n";

// Each screen has one draft file, whatever day is being edited; the editor's draft names its day
// inside. Any name but the first two gives the notepad's file.
QString draftOf(const QString &screen)
{
    if (screen == QLatin1String("addnote"))
        return QStringLiteral("date/notes/drafts/entry");
    if (screen == QLatin1String("EditNote"))
        return QStringLiteral("date/notes/drafts/edit");
    return QStringLiteral("date/notes/drafts/note");
}

// The notepad has one item more before the way back: its items 0 and 1 both write the note in the
// tests below.
int backItem(const QString &screen)
{
    return screen == QLatin1String("lumidary") ? 2 : 1;
}

// The day files and the note a screen meets, as the first start left them.
void layOut(ProgramFixture &program)
{
    program.writeFile(dayPath, oldText);
    program.writeFile(notePath, oldText);
}

// The screen open and past its question about a draft (answered by the fixture), so that its
// changes are kept from here on; row picks the editor's day file.
TextBox *open(ProgramFixture &program, const QString &screen, int row = 0)
{
    // The editor can't be shown by itself: it takes its day from the row chosen in the reader, so
    // the reader is opened first.
    if (screen == QLatin1String("EditNote")) {
        program.Show(QStringLiteral("readnote"));
        program.openEditorFromReader(row);
    } else {
        program.Show(screen);
    }
    QWidget *shown = program.screen(screen);
    if (!shown)
        return nullptr;
    // The question comes once the window is drawn, as an action of its own.
    if (!QTest::qWaitFor([shown] { return shown->findChild<store::DraftKeeper *>() != nullptr; }))
        return nullptr;
    return control<TextBox>(shown, QStringLiteral("Text1"));
}

// Null when the screen is not open or has no keeper yet.
store::DraftKeeper *keeper(ProgramFixture &program, const QString &screen)
{
    QWidget *shown = program.screen(screen);
    return shown ? shown->findChild<store::DraftKeeper *>() : nullptr;
}

// Reads the file back through the store's own parser; the result's present field tells a draft
// from anything else.
store::Draft draftOnDisk(const ProgramFixture &program, const QString &screen)
{
    return store::draftFromBytes(program.readFile(draftOf(screen)));
}

// The next start: a fresh program on what the last one left in its folder.
void copyFolder(const QString &from, const QString &to)
{
    // Hidden entries are copied too, since a killed program may leave such files behind and the
    // next start has to meet them.
    QDirIterator it(
        from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keeps the part below the source folder: from "/a/date", the path "/a/date/notes/note"
        // gives "/notes/note", which is added to the target.
        const QString target = to + path.mid(from.size());
        // QFile::copy makes no folders and does not overwrite, so a directory is created when the
        // iterator reaches it, and the target should be empty beforehand.
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

} // namespace

// What a writing screen held unsaved outlives the program and is offered back once.
class tst_drafts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void draftLivesUntilSavedOrLeft_data();
    void draftLivesUntilSavedOrLeft();
    void editorDraftOfAChangedDayStillAsksBeforeOverwriting();
    void draftIsOfferedOnlyOnItsOwnScreenAndDay();
    void noDraftOfTheDiaryBeforeThePassword();
    void questionHoldsBackOtherActions();
    void draftThatCannotBeWrittenSaysNothing_data();
    void draftThatCannotBeWrittenSaysNothing();
    void draftKeepsEveryCharacterAndStaysPrivate();
    void hostileDraftIsNeitherOfferedNorFatal_data();
    void hostileDraftIsNeitherOfferedNorFatal();
    void questionBoxPutsTheDraftBackUnlessNo_data();
    void questionBoxPutsTheDraftBackUnlessNo();
};

// Runs after each row. Waiting first keeps a write still under way in one row from landing in the
// middle of the next.
void tst_drafts::cleanup()
{
    store::waitForWriting(10000);
    ProgramFixture::checkNoScreenLeft();
}

void tst_drafts::draftLivesUntilSavedOrLeft_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("how");
    // remains says whether the draft file is still there when the first program ends, and so
    // whether the next start asks at all. Where it is false, answer is never used.
    QTest::addColumn<bool>("remains");
    QTest::addColumn<bool>("answer"); // to the question at the next start
    // Seven rows for each of three screens. Saving, leaving and agreeing to close without saving
    // all settle the matter and remove the draft; a refusal to close or a kill leaves it.
    for (const char *screen : {"addnote", "EditNote", "lumidary"}) {
        QTest::addRow("%s, saved", screen) << screen << "saved" << false << true;
        QTest::addRow("%s, left by the back item", screen) << screen << "back" << false << true;
        QTest::addRow("%s, \"Да\" to the close box", screen)
            << screen << "close yes" << false << true;
        QTest::addRow("%s, returned to the loaded text", screen)
            << screen << "returned" << false << true;
        QTest::addRow("%s, \"Нет\" to the close box, then killed", screen)
            << screen << "close no" << true << true;
        QTest::addRow("%s, killed, \"Да\" at the next start", screen)
            << screen << "killed" << true << true;
        QTest::addRow("%s, killed, \"Нет\" at the next start", screen)
            << screen << "killed" << true << false;
    }
}

// Lives through two starts: the first types a text and ends as the row says, the second opens the
// same screen on a copy of the folder and checks what is offered and what each answer does.
void tst_drafts::draftLivesUntilSavedOrLeft()
{
    QFETCH(QString, screen);
    QFETCH(QString, how);
    QFETCH(bool, remains);
    QFETCH(bool, answer);
    const QString typed = QStringLiteral("Вечер");
    QString boxText;
    QString loadedText;
    // Declared outside the block below because it has to outlive the first program, which is
    // destroyed at the closing brace.
    QTemporaryDir left;
    QVERIFY2(left.isValid(), qUtf8Printable(left.errorString()));
    {
        ProgramFixture program;
        QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
        layOut(program);
        TextBox *box = open(program, screen);
        QVERIFY(box);
        QVERIFY(program.offers.isEmpty());
        loadedText = box->Text();
        ProgramFixture::typeInto(box, typed);
        // Read from the box and not taken from typed, because the screen may show loaded text
        // beside what was typed.
        boxText = box->Text();
        // On the disk within two seconds of the last key.
        QTRY_VERIFY_WITH_TIMEOUT(program.fileExists(draftOf(screen)), 2000);
        store::waitForWriting(10000);
        const store::Draft written = draftOnDisk(program, screen);
        QVERIFY(written.present);
        QCOMPARE(written.text, boxText);
        // The editor alone records a day file; a draft of a new entry or of the notepad belongs to
        // no day.
        QCOMPARE(written.dayFile,
                 screen == QLatin1String("EditNote") ? QFileInfo(dayPath).fileName() : QString());

        QWidget *shown = program.screen(screen);
        if (how == QLatin1String("saved")) {
            program.click(screen, 0);
            QVERIFY(program.messages.isEmpty());
        } else if (how == QLatin1String("back")) {
            program.click(screen, backItem(screen));
        } else if (how.startsWith(QLatin1String("close"))) {
            // Set before close(), which asks at once. "Да" ends the program, so one quit is
            // counted; "Нет" leaves the screen and its draft.
            program.answer = how == QLatin1String("close yes");
            shown->close();
            QCOMPARE(program.questions.size(), 1);
            QCOMPARE(program.quits, program.answer ? 1 : 0);
        } else if (how == QLatin1String("returned")) {
            // One Backspace for each typed letter, five for this word, brings back the loaded
            // text. Nothing is unsaved then, and the draft has to go without any item being
            // clicked.
            for (qsizetype i = 0; i < typed.size(); ++i)
                QTest::keyClick(box, Qt::Key_Backspace);
            QCOMPARE(box->Text(), loadedText);
            QTRY_VERIFY_WITH_TIMEOUT(!program.fileExists(draftOf(screen)), 2000);
        }
        // A removal may be in the background as much as a write, so the file is looked for after
        // the worker is done.
        store::waitForWriting(10000);
        QCOMPARE(program.fileExists(draftOf(screen)), remains);
        // What a kill leaves: the folder as it is, no screen asked.
        copyFolder(program.path(QStringLiteral("date")), left.filePath(QStringLiteral("date")));
    }

    ProgramFixture next;
    QVERIFY2(next.isValid(), qUtf8Printable(next.errorString()));
    // The new fixture's own folder goes first; otherwise its files would stay and copyFolder could
    // not replace them.
    QVERIFY(QDir(next.path(QStringLiteral("date"))).removeRecursively());
    copyFolder(left.filePath(QStringLiteral("date")), next.path(QStringLiteral("date")));
    // Read before the screen opens, so that the save at the end can be shown to have changed the
    // file.
    const QByteArray saved
        = next.readFile(screen == QLatin1String("lumidary") ? notePath : dayPath);
    // The question is asked while open waits, so its answer has to be there already.
    next.offerAnswer = answer;
    TextBox *box = open(next, screen);
    QVERIFY(box);
    QCOMPARE(next.offers.size(), remains ? 1 : 0);
    if (!remains)
        return;
    QCOMPARE(next.offers.first().text, question);
    QCOMPARE(next.offers.first().title, QStringLiteral("Lumidary"));
    store::waitForWriting(10000);
    // Declining the draft deletes it for good: the box shows what was loaded, and there is nothing
    // left to offer at another start.
    if (!answer) {
        QCOMPARE(box->Text(), loadedText);
        QVERIFY(!next.fileExists(draftOf(screen)));
        QVERIFY(next.messages.isEmpty());
        return;
    }
    // Accepting puts the text back but keeps the file: until it is saved, another kill must not
    // lose it.
    QCOMPARE(box->Text(), boxText);
    QVERIFY(next.fileExists(draftOf(screen)));

    // Not saved: the close box asks, and "Нет" keeps it.
    next.answer = false;
    next.screen(screen)->close();
    QCOMPARE(next.questions.size(), 1);
    QCOMPARE(next.questions.first().text, closeQuestion);
    QCOMPARE(next.quits, 0);

    // Saved as any text typed here, with no question about the file.
    next.questions.clear();
    // answer is still false here, so a question about overwriting would stop the save. None may
    // come, because the day is the one the draft was begun from.
    next.click(screen, 0);
    QVERIFY(next.messages.isEmpty());
    QVERIFY(next.questions.isEmpty());
    const QByteArray now = next.readFile(screen == QLatin1String("lumidary") ? notePath : dayPath);
    QVERIFY(now != saved);
    QVERIFY(store::fileText(now).contains(typed));
    store::waitForWriting(10000);
    QVERIFY(!next.fileExists(draftOf(screen)));
}

// A draft is restored even if its day has changed since, but saving it must not silently replace
// the newer text. The draft is built by hand from what the editor showed, and the day file is then
// rewritten before the next start.
void tst_drafts::editorDraftOfAChangedDayStillAsksBeforeOverwriting()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    layOut(program);
    TextBox *box = open(program, QStringLiteral("EditNote"));
    QVERIFY(box);
    const QString shown = box->Text();
    // The draft as the editor left it when the program was killed: begun from the day as shown.
    store::Draft draft;
    draft.dayFile = QFileInfo(dayPath).fileName();
    // The base is derived from the text the editing began with. It is what lets the later save
    // notice that the file no longer matches.
    draft.base = store::draftBase(shown);
    draft.text = QStringLiteral("мой черновик");
    // The first program is ended and its closed screens flushed before the second one begins, so
    // the two do not overlap.
    program.shell.End();
    ProgramFixture::flushClosedScreens();

    ProgramFixture next;
    QVERIFY2(next.isValid(), qUtf8Printable(next.errorString()));
    QVERIFY(QDir().mkpath(next.path(QStringLiteral("date/notes/drafts"))));
    next.writeFile(draftOf(QStringLiteral("EditNote")), store::draftBytes(draft));
    // An entry added to that day since.
    const QByteArray theirs = "[13:00:00]\r\nпотом\r\n\r\nold\r\n\r\n";
    next.writeFile(dayPath, theirs);
    TextBox *restored = open(next, QStringLiteral("EditNote"));
    QVERIFY(restored);
    QCOMPARE(next.offers.size(), 1);
    QCOMPARE(restored->Text(), draft.text);

    // A refused overwrite leaves the file as the others wrote it and the editor open, so the
    // draft's text can still be used.
    next.answer = false;
    next.click(QStringLiteral("EditNote"), 0);
    QCOMPARE(next.questions.size(), 1);
    QVERIFY(next.questions.first().text != closeQuestion);
    QCOMPARE(next.readFile(dayPath), theirs);
    QCOMPARE(next.loaded(), QStringList{QStringLiteral("EditNote")});

    // The questions were not cleared, so the second save makes two in all. After "yes" the file
    // holds the draft's text alone, without the entry added in between.
    next.answer = true;
    next.click(QStringLiteral("EditNote"), 0);
    QCOMPARE(next.questions.size(), 2);
    QCOMPARE(store::fileText(next.readFile(dayPath)), draft.text);
}

// Puts drafts of the editor and of a new entry on the disk and visits screens they don't belong
// to. Neither may be offered there, and opening and leaving such a screen must not touch them.
void tst_drafts::draftIsOfferedOnlyOnItsOwnScreenAndDay()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    layOut(program);
    program.writeFile(secondDayPath, oldText);
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("date/notes/drafts"))));
    store::Draft edit;
    edit.dayFile = QFileInfo(dayPath).fileName();
    edit.text = QStringLiteral("правка");
    program.writeFile(draftOf(QStringLiteral("EditNote")), store::draftBytes(edit));
    store::Draft entry;
    entry.text = QStringLiteral("запись");
    program.writeFile(draftOf(QStringLiteral("addnote")), store::draftBytes(entry));
    // Both files joined into one value, so a single comparison later shows that neither has
    // changed.
    const QByteArray drafts = program.readFile(draftOf(QStringLiteral("EditNote")))
                              + program.readFile(draftOf(QStringLiteral("addnote")));

    // The notepad has no draft: neither of the diary's is offered there.
    TextBox *note = open(program, QStringLiteral("lumidary"));
    QVERIFY(note);
    QVERIFY(program.offers.isEmpty());
    QCOMPARE(note->Text(), QStringLiteral("old"));
    program.click(QStringLiteral("lumidary"), backItem(QStringLiteral("lumidary")));

    // Another day in the editor: not offered, and going back leaves it.
    TextBox *other = open(program, QStringLiteral("EditNote"), 1);
    QVERIFY(other);
    QVERIFY(program.offers.isEmpty());
    program.click(QStringLiteral("EditNote"), backItem(QStringLiteral("EditNote")));
    store::waitForWriting(10000);
    QCOMPARE(program.readFile(draftOf(QStringLiteral("EditNote")))
                 + program.readFile(draftOf(QStringLiteral("addnote"))),
             drafts);

    // On its own day the draft is offered, and declining it removes this one file; the draft of
    // the new entry stays.
    program.offerAnswer = false;
    QVERIFY(open(program, QStringLiteral("EditNote"), 0));
    QCOMPARE(program.offers.size(), 1);
    store::waitForWriting(10000);
    QVERIFY(!program.fileExists(draftOf(QStringLiteral("EditNote"))));
    QVERIFY(program.fileExists(draftOf(QStringLiteral("addnote"))));
}

// The entry screen lies behind the password, and so does its draft: even the question would give
// away that there is one. A wrong password must bring no offer, the right one exactly one.
void tst_drafts::noDraftOfTheDiaryBeforeThePassword()
{
    const QString password = QStringLiteral("Ключ-7q");
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.allowPassword(password);
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("date/notes/drafts"))));
    store::Draft entry;
    entry.text = QStringLiteral("тайное");
    program.writeFile(draftOf(QStringLiteral("addnote")), store::draftBytes(entry));

    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 0);
    auto *gate
        = control<QWidget>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1"));
    QVERIFY(gate);
    // The target is built unseen while a password is checked: a wrong one shows nothing of it.
    ProgramFixture::typeInto(gate, QStringLiteral("не тот"));
    program.click(QStringLiteral("PassForm"), 0);
    // The question comes as an action of its own after the screen is drawn. Turning the event loop
    // gives a stray one the chance to appear, so that the empty list below means something.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("PassForm")});
    QVERIFY(program.offers.isEmpty());

    auto *line = qobject_cast<QLineEdit *>(gate);
    QVERIFY(line);
    // The wrong password may still stand in the box, and typing would add the right one to it.
    line->clear();
    ProgramFixture::typeInto(gate, password);
    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("addnote")});
    // Tried repeatedly, as the question follows the screen and does not come in the same step as
    // the click.
    QTRY_COMPARE(program.offers.size(), 1);
    auto *box
        = control<TextBox>(program.screen(QStringLiteral("addnote")), QStringLiteral("Text1"));
    QVERIFY(box);
    QCOMPARE(box->Text(), entry.text);
}

// Acts on the notepad from inside its own question. The usual answer is replaced with a hook that
// clicks an item and closes the window before it says yes.
void tst_drafts::questionHoldsBackOtherActions()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    layOut(program);
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("date/notes/drafts"))));
    store::Draft note;
    note.text = QStringLiteral("черновик");
    program.writeFile(draftOf(QStringLiteral("lumidary")), store::draftBytes(note));
    bool clicked = false;
    platform::hooks().offer = [&](const QString &, const QString &) {
        // A click and the close box while the question is open: the click is dropped, the close
        // waits for the answer.
        QTest::mouseClick(program.item(QStringLiteral("lumidary"), 1), Qt::LeftButton);
        program.screen(QStringLiteral("lumidary"))->close();
        clicked = true;
        return true;
    };
    // Answers the question of the close box, which is expected once the draft is back and counts
    // as unsaved text. With "no" the program stays open, hence no quits.
    program.answer = false;
    QVERIFY(open(program, QStringLiteral("lumidary")));
    // Without this check the test could pass even though the hook never ran.
    QVERIFY(clicked);
    // Item 1 writes the note, so an unchanged file shows that the click was dropped and not merely
    // put off.
    QCOMPARE(program.readFile(notePath), oldText);
    QCOMPARE(program.questions.size(), 1);
    QCOMPARE(program.questions.first().text, closeQuestion);
    QCOMPARE(program.loaded(), QStringList{QStringLiteral("lumidary")});
    QCOMPARE(program.quits, 0);
}

void tst_drafts::draftThatCannotBeWrittenSaysNothing_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("fault");
    for (const char *screen : {"addnote", "EditNote", "lumidary"}) {
        for (const char *fault : {"full disk", "read-only disk"})
            QTest::addRow("%s, %s", screen, fault) << screen << fault;
    }
}

// A draft is a help in the background: if it can't be written, typing goes on without a message,
// and the text still counts as unsaved. The disk turns bad after the screen has opened, so loading
// is not affected.
void tst_drafts::draftThatCannotBeWrittenSaysNothing()
{
    QFETCH(QString, screen);
    QFETCH(QString, fault);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    SmallDisk disk(program.path(QStringLiteral("date")), "512k");
    if (!disk.mounted())
        QSKIP("no tmpfs can be mounted here, so no disk can be filled or made read-only");
    // The small disk is mounted over the date folder and starts empty, so the folders and files
    // have to be laid out again on it.
    QVERIFY(QDir(program.appPath()).mkpath(QStringLiteral("date/notes/archive")));
    layOut(program);
    TextBox *box = open(program, screen);
    QVERIFY(box);
    if (fault == QLatin1String("full disk"))
        QVERIFY(disk.fill());
    else
        QVERIFY(disk.setReadOnly(true));
    const QString typed = QStringLiteral("Вечер");
    ProgramFixture::typeInto(box, typed);
    store::DraftKeeper *drafts = keeper(program, screen);
    QVERIFY(drafts);
    // Asks for the draft at once instead of waiting for the pause after the last key. The writer
    // must also finish within the limit, failing rather than hanging.
    drafts->keepNow();
    QVERIFY(store::waitForWriting(10000));
    QVERIFY(!program.fileExists(draftOf(screen)));
    QVERIFY(program.messages.isEmpty());
    QVERIFY(box->Text().contains(typed));
    ProgramFixture::typeInto(box, typed);
    // Both words stand side by side, so the failed write has neither replaced the text nor moved
    // the cursor.
    QVERIFY(box->Text().contains(typed + typed));

    program.answer = false;
    program.screen(screen)->close();
    QCOMPARE(program.questions.size(), 1);
    QCOMPARE(program.questions.first().text, closeQuestion);

    // With room again the save is a save as ever.
    disk.empty();
    QVERIFY(disk.setReadOnly(false));
    program.click(screen, 0);
    QVERIFY(program.messages.isEmpty());
    const QByteArray file
        = program.readFile(screen == QLatin1String("lumidary") ? notePath : dayPath);
    QVERIFY(store::fileText(file).contains(typed + typed));
}

// Drafts are kept as UTF-8, so a text the diary's own files could not hold survives until the user
// decides about it. The folder and the file are open to their owner alone.
void tst_drafts::draftKeepsEveryCharacterAndStaysPrivate()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    TextBox *box = open(program, QStringLiteral("lumidary"));
    QVERIFY(box);
    // Neither Windows-1251 nor the system's code page holds these.
    const QString typed = QStringLiteral("☺ 日記 😀\nстрока");
    ProgramFixture::typeInto(box, typed);
    keeper(program, QStringLiteral("lumidary"))->keepNow();
    QVERIFY(store::waitForWriting(10000));
    const QByteArray bytes = program.readFile(draftOf(QStringLiteral("lumidary")));
    // The text closes the file after the header, as plain UTF-8. The typed LF reads back as CR LF,
    // the form in which the box gives its text.
    QVERIFY(bytes.endsWith(box->Text().toUtf8()));
    QCOMPARE(store::draftFromBytes(bytes).text, QStringLiteral("☺ 日記 😀\r\nстрока"));
#ifdef Q_OS_UNIX
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(program.path(QStringLiteral("date/notes/drafts"))), &info),
             0);
    // The mask leaves the permission bits; st_mode also carries the type of the file.
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(::stat(QFile::encodeName(program.path(draftOf(QStringLiteral("lumidary")))), &info),
             0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
#endif
    // Nothing but the draft is left beside it.
    QCOMPARE(QDir(program.path(QStringLiteral("date/notes/drafts")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("note")});
    // The text is still unsaved, so closing asks; "yes" lets the screen go, which cleanup
    // requires.
    program.answer = true;
    program.screen(QStringLiteral("lumidary"))->close();
}

void tst_drafts::hostileDraftIsNeitherOfferedNorFatal_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("bytes of no draft") << "garbage";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("header cut short") << "short";
    QTest::newRow("folder") << "folder";
#ifdef Q_OS_UNIX
    QTest::newRow("named pipe") << "pipe";
    QTest::newRow("link to a draft elsewhere") << "link";
    QTest::newRow("link that leads nowhere") << "dangling";
#endif
}

// Puts something else where the notepad's draft belongs. The screen has to open without an offer
// or a message, keep its text when a draft is written, and save the note as usual.
void tst_drafts::hostileDraftIsNeitherOfferedNorFatal()
{
    QFETCH(QString, what);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString file = draftOf(QStringLiteral("lumidary"));
    QVERIFY(QDir().mkpath(program.path(QStringLiteral("date/notes/drafts"))));
    store::Draft elsewhere;
    elsewhere.text = QStringLiteral("чужое");
    // The length is given because the array would otherwise end at the zero byte in the middle; 16
    // counts the 15 written bytes and the literal's closing zero.
    if (what == QLatin1String("garbage"))
        program.writeFile(file, QByteArray("\xff\xfe\x00 not a draft", 16));
    else if (what == QLatin1String("empty"))
        program.writeFile(file, QByteArray());
    else if (what == QLatin1String("short"))
        program.writeFile(file, "Lumidary draft 1\n");
    else if (what == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(program.path(file)));
#ifdef Q_OS_UNIX
    else if (what == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(program.path(file)), 0600), 0);
    else if (what == QLatin1String("link")) {
        // The target is a proper draft, so what is refused here is the link itself and not the
        // contents.
        program.writeFile(QStringLiteral("elsewhere"), store::draftBytes(elsewhere));
        QVERIFY(QFile::link(program.path(QStringLiteral("elsewhere")), program.path(file)));
    } else if (what == QLatin1String("dangling")) {
        // Writing through this link would create the file it points to, and the snapshot taken
        // before would no longer match.
        QVERIFY(QFile::link(program.path(QStringLiteral("nowhere")), program.path(file)));
    }
#endif
    TextBox *box = open(program, QStringLiteral("lumidary"));
    QVERIFY(box);
    QVERIFY(program.offers.isEmpty());
    QVERIFY(program.messages.isEmpty());
    ProgramFixture::typeInto(box, QStringLiteral("новое"));
    // Taken after typing and just before the draft is written, so any difference later comes from
    // that write.
    const QByteArray before = program.snapshot();
    keeper(program, QStringLiteral("lumidary"))->keepNow();
    QVERIFY(store::waitForWriting(10000));
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(box->Text(), QStringLiteral("новое"));
    // Bytes that are no draft give way to the draft; what could not be read at all stays as it
    // is, and nothing is written through a link.
    const bool readable = what == QLatin1String("garbage") || what == QLatin1String("empty")
                          || what == QLatin1String("short");
    if (readable)
        QCOMPARE(draftOnDisk(program, QStringLiteral("lumidary")).text, QStringLiteral("новое"));
    else
        QCOMPARE(program.snapshot(), before);
    // Item 1 saves the note. The state of the draft's path must not stand in the way, whichever
    // row this is.
    program.click(QStringLiteral("lumidary"), 1);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(store::fileText(program.readFile(notePath)), QStringLiteral("новое"));
}

void tst_drafts::questionBoxPutsTheDraftBackUnlessNo_data()
{
    QTest::addColumn<QString>("answer"); // a button's text, or a key
    QTest::addColumn<bool>("expected");
    QTest::newRow("Да") << QStringLiteral("Да") << true;
    QTest::newRow("Нет") << QStringLiteral("Нет") << false;
    QTest::newRow("Enter") << QStringLiteral("Enter") << true;
    QTest::newRow("Escape") << QStringLiteral("Escape") << true;
}

// Opens the real message box instead of the fixture's recorded answer. Enter and Escape both have
// to bring the draft back, so that closing the box without thinking never throws text away.
void tst_drafts::questionBoxPutsTheDraftBackUnlessNo()
{
    QFETCH(QString, answer);
    QFETCH(bool, expected);
    platform::resetHooks();
    bool seen = false;
    // Offer does not return while the box is open, so the timer is set first and fires inside the
    // box's own event loop.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        seen = true;
        QCOMPARE(box->windowTitle(), QStringLiteral("Lumidary"));
        QCOMPARE(box->text(), question);
        QList<QAbstractButton *> buttons = box->buttons();
        // buttons() does not promise the order on the screen, which depends on the platform's
        // style, so they are sorted by their left edge within the box.
        std::sort(buttons.begin(), buttons.end(), [box](QAbstractButton *a, QAbstractButton *b) {
            return a->mapTo(box, QPoint()).x() < b->mapTo(box, QPoint()).x();
        });
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Да"));
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Нет"));
        if (answer == QLatin1String("Enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == QLatin1String("Escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            buttons.at(answer == QStringLiteral("Да") ? 0 : 1)->click();
    });
    QCOMPARE(platform::Offer(question), expected);
    // A check that fails inside the timer's function leaves that function only, so this one
    // confirms that the box was really found and shown.
    QVERIFY(seen);
}

// Unlike a guiless test this one needs a QApplication, since it opens real widgets and sends them
// keys and clicks.
QTEST_MAIN(tst_drafts)
#include "tst_drafts.moc"
