/*
 * Drives the program's screens by typing, pasting and clicking, and checks what then stands in the
 * box, in the file and in the recorded messages and questions. The tests that need the whole
 * program build their own ProgramFixture, write the files a screen will load, open the screen and
 * click its save item; the last three work on a bare TextBox in a window. Saving tests share one
 * pattern: the file is written first, the screen loads it, something changes or breaks, and only
 * then is the save clicked. A `_data` slot supplies the rows for the test slot it is named after,
 * and much of what a test sets up is chosen by the strings in those rows.
 */
#include "FileBytes.h"
#include "ProgramFixture.h"

#include "screens/EditNote.h"
#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "wording/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

#ifdef Q_OS_LINUX
#include "SystemCalls.h"
#endif

using namespace shell;

namespace {

// Goes through the clipboard and the platform's paste key, so the box handles the text as it would
// a user's paste. Whatever was on the clipboard is replaced.
void pasteInto(QWidget *box, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(box, QKeySequence::Paste);
}

// As long as the box takes.
const QString tenCharacters = QStringLiteral("Ёлка-12345");

// Finds the box by its control name, which addnote, EditNote and lumidary share. The tests check
// the result with QVERIFY before they use it.
QPlainTextEdit *textBox(QWidget *screen)
{
    return control<QPlainTextEdit>(screen, QStringLiteral("Text1"));
}

// Each screen that saves: where its file is, and how the user gets to type into it.
struct Saver
{
    // Both the name the fixture opens the screen by and the value that the test bodies branch on.
    QString screen;
    // Relative to the program's folder; `program.path()` makes the full path from it.
    QString file;
    // The number given to `program.click()`. The notepad is tried with 0 and with 1: after a
    // successful save, 0 stays on the notepad and 1 leaves for Form1.
    int saveItem;
};

const QString dayFile = QStringLiteral("date/notes/archive/001. 02.04.2012");
// Kept as Windows-1251 bytes, the encoding of the files, so it can be compared with what is read
// from disk without any conversion.
const QByteArray oldDay = "[10:00:00]\r\n\xd3\xf2\xf0\xee\r\n\r\n\r\n"; // Утро

// Opens the screen on its old file and returns its text box.
QPlainTextEdit *openSaver(ProgramFixture &program, const QString &screen)
{
    // Only the editor depends on another screen for its text; the others load their file by
    // themselves when shown. Either way the file has to be on disk before this is called, or the
    // box opens without it.
    if (screen != QLatin1String("EditNote"))
        return textBox(program.Show(screen));
    // The editor as the user reaches it: the day file selected in the reader, then the icon.
    program.Show(QStringLiteral("readnote"));
    // Entry 0 of the reader's list, so the day file under test has to be the first one listed.
    program.openEditorFromReader(0);
    return textBox(program.screen(QStringLiteral("EditNote")));
}

// Any name other than lumidary gets the day file, so a screen with a file of its own needs a case
// here.
QString fileOf(const QString &screen)
{
    return screen == QLatin1String("lumidary") ? QStringLiteral("date/notes/note") : dayFile;
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The buffer
// starts uninitialised and is filled in whole 32-bit words: 65536 bytes take 16384 words. A size
// that is not a multiple of four would leave its last one to three bytes unset.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator fixed(7);
    fixed.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// Words without a break, far longer than the viewer lays out at once.
QString longLine(int characters)
{
    // The phrase is 15 characters long, and one copy more than the division gives always covers
    // the remainder. For 50000 characters, 50000 / 15 + 1 = 3334 copies make 50010, and `left()`
    // cuts the last ten off.
    return QStringLiteral("и снова дождь, ").repeated(characters / 15 + 1).left(characters);
}

} // namespace

// Qt Test runs the private slots as tests, once for each row of the matching `_data` slot, so a
// renamed test needs its `_data` slot renamed with it.
class tst_robust_screens : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void passwordOfTheBoxLengthOrPastedLonger_data();
    void passwordOfTheBoxLengthOrPastedLonger();
    void refusedOrFailedSaveKeepsTheTextAndTheFile_data();
    void refusedOrFailedSaveKeepsTheTextAndTheFile();
    void uneditedSaveKeepsEveryByte_data();
    void uneditedSaveKeepsEveryByte();
    void everyByteOfADayFileSurvivesViewingAndAnUneditedSave();
    void saveOverAFileChangedMeanwhileAsksFirst_data();
    void saveOverAFileChangedMeanwhileAsksFirst();
    void longTextKeepsEveryLineThroughTheTextBox();
    void lockedBoxReadsALongLineBackAsItWas_data();
    void lockedBoxReadsALongLineBackAsItWas();
    void longLineIsCopiedAndEditedWhole();
};

// Qt Test calls this after each row, including one that failed or was skipped. By then the test's
// local ProgramFixture has been destroyed, so a screen that is still there has outlived its
// program.
void tst_robust_screens::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

// `kept` is what the box must hold after the input, `opens` whether that is the allowed password.
// The two differ in meaning: twelve pasted characters are cut to the right ten and open the diary,
// while a megabyte of one letter is cut to ten wrong ones.
void tst_robust_screens::passwordOfTheBoxLengthOrPastedLonger_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("opens");
    QTest::newRow("ten characters typed") << tenCharacters << false << tenCharacters << true;
    QTest::newRow("ten characters pasted") << tenCharacters << true << tenCharacters << true;
    // The box keeps its first ten characters, whichever way they came.
    QTest::newRow("pasted longer")
        << tenCharacters + QStringLiteral("67") << true << tenCharacters << true;
    QTest::newRow("a megabyte pasted")
        << QString(1 << 20, u'ж') << true << QString(10, u'ж') << false;
    // One character short: the beginning of the password alone must not open the diary.
    QTest::newRow("nine of the ten pasted")
        << tenCharacters.left(9) << true << tenCharacters.left(9) << false;
}

void tst_robust_screens::passwordOfTheBoxLengthOrPastedLonger()
{
    QFETCH(QString, entered);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    QFETCH(bool, opens);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    // The password is set before Form1 is shown, and it is exactly as long as the box allows, so
    // losing even its last character on the way would make the accepting rows fail.
    program.allowPassword(tenCharacters);
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 0);
    auto *box
        = control<QLineEdit>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1"));
    QVERIFY(box);
    if (pasted)
        pasteInto(box, entered);
    else
        ProgramFixture::typeInto(box, entered);
    QCOMPARE(box->text(), kept);

    program.click(QStringLiteral("PassForm"), 0);
    // A refused password leaves PassForm as the loaded screen and an accepted one ends at addnote.
    // Neither brings up a message.
    QCOMPARE(program.loaded(), QStringList{opens ? "addnote" : "PassForm"});
    QVERIFY(program.messages.isEmpty());
}

void tst_robust_screens::refusedOrFailedSaveKeepsTheTextAndTheFile_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("saveItem");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("typed");
    // For "outside Windows-1251" the characters the message names; for "name" the day file's name
    // the editor is handed and what the message shows of it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("said");
    const QString note = QStringLiteral("date/notes/note");
    const QString evening = QStringLiteral("Вечер");
    // Puts the save item into the row's name, because the notepad appears twice with the same
    // fault and the names would otherwise be equal. `fault` is more than a label: the test body
    // matches it, whole or by a part of it, to decide what to break, so a changed string can
    // silently change what the row sets up.
    const auto add = [](const Saver &saver,
                        const char *row,
                        const char *fault,
                        const QString &typed,
                        const QString &name = QString(),
                        const QString &said = QString()) {
        QTest::addRow("%s item %d, %s", qUtf8Printable(saver.screen), saver.saveItem, row)
            << saver.screen << saver.file << saver.saveItem << QString::fromLatin1(fault) << typed
            << name << said;
    };
    const Saver entry{QStringLiteral("addnote"), dayFile, 0};
    const Saver editor{QStringLiteral("EditNote"), dayFile, 0};
    const QList<Saver> notepad
        = {{QStringLiteral("lumidary"), note, 0}, {QStringLiteral("lumidary"), note, 1}};
    // Four savers with five faults each: twenty rows that hold for every way of saving. The rows
    // after the loop are for situations only one of the screens gets into.
    for (const Saver &saver : QList<Saver>{entry, editor} + notepad) {
        for (const char *fault :
             {"full disk", "read-only disk", "disk fails to sync", "file replaced by a folder"})
            add(saver, fault, fault, evening);
        add(saver,
            "text outside Windows-1251",
            "outside Windows-1251",
            QStringLiteral("Вечер 😀 и ∞"),
            QString(),
            QStringLiteral("😀∞"));
    }
    // The first entry of the day: its file is not there, so it "was not created".
    add(entry,
        "emoji in the first entry of the day",
        "outside Windows-1251, no day file",
        QStringLiteral("Привет 😀 и 😀 ещё"),
        QString(),
        QStringLiteral("😀"));
    // Only addnote gets the next two rows. It opens without needing the day file, while the editor
    // is reached by selecting that file in the reader.
    add(entry, "folder where the day file goes", "folder where the day file goes", evening);
    add(entry, "today's file cannot be read", "day file unreadable", evening);
    add(editor,
        "Chinese characters",
        "outside Windows-1251",
        QStringLiteral("日記 ok"),
        QString(),
        QStringLiteral("日記"));
    add(editor, "archive folder gone", "folder gone", evening);
    // Each pair is the name handed to the editor and the part of the message that must show. For
    // `..` and `.` the name itself says nothing useful, so the message is expected to name the
    // archive folder.
    const QList<QPair<QString, QString>> names
        = {{QStringLiteral("../note"), QStringLiteral("../note")},
           {QStringLiteral("sub/x"), QStringLiteral("sub/x")},
           {QStringLiteral("..\\x"), QStringLiteral("..\\x")},
           {QStringLiteral(".."), QStringLiteral("archive")},
           {QStringLiteral("."), QStringLiteral("archive")},
           {QString(""), QStringLiteral("archive")}};
    for (const auto &[name, said] : names) {
        const QByteArray row = "handed the name \"" + name.toUtf8() + '"';
        add(editor, row.constData(), "name", evening, name, said);
    }
    for (const Saver &saver : notepad) {
        add(saver,
            "smiley",
            "outside Windows-1251",
            QStringLiteral("смайл 🙂"),
            QString(),
            QStringLiteral("🙂"));
        add(saver, "no date/notes folder", "data folder missing", evening);
    }
}

// Runs a save that cannot succeed, then puts the cause right and saves again from the same screen.
// Faults that the screen has to meet while opening are set up before it is shown; those that
// should strike a screen already loaded and typed into come after the typing. In between, the test
// requires exactly one message, no question, the same text in the box and the same files on disk.
void tst_robust_screens::refusedOrFailedSaveKeepsTheTextAndTheFile()
{
    QFETCH(QString, screen);
    QFETCH(QString, file);
    QFETCH(int, saveItem);
    QFETCH(QString, fault);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, said);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    // The data folder on a small disk of its own.
    SmallDisk disk(program.path(QStringLiteral("date")), "512k");
    // A mount hides what the folder held before, so the folders are made again on the new disk.
    // `disk` is declared after `program` and is therefore destroyed first, while the program's
    // folder still exists.
    if (disk.mounted())
        QVERIFY(QDir(program.appPath()).mkpath(QStringLiteral("date/notes/archive")));
    // The leading space matters: "full disk" and "read-only disk" end this way, but "disk fails to
    // sync" does not. That row needs a failing system call and no mounted disk, so it must not be
    // skipped with the other two.
    const bool onDisk = fault.endsWith(QLatin1String(" disk"));
    const bool sync = fault.contains(QLatin1String("sync"));
    const bool unencodable = fault.startsWith(QLatin1String("outside Windows-1251"));
    const bool replaced = fault == QLatin1String("file replaced by a folder");
    const bool folderGone = fault == QLatin1String("folder gone");
    // Rows in which `oldDay` is not written. Either the file is missing when the save comes, or
    // something else is put at its path just below. The first test matches "outside Windows-1251,
    // no day file", which counts as unencodable as well.
    const bool noFile = fault.contains(QLatin1String("no day file"))
                        || fault == QLatin1String("folder where the day file goes")
                        || fault == QLatin1String("day file unreadable")
                        || fault == QLatin1String("data folder missing");
    if (onDisk && !disk.mounted())
        QSKIP("no tmpfs can be mounted here, so no disk can be filled or made read-only");
#ifndef Q_OS_LINUX
    if (sync)
        QSKIP("needs the C library's calls to be interposed");
#endif
#ifndef Q_OS_UNIX
    if (fault == QLatin1String("day file unreadable"))
        QSKIP("needs /proc/self/mem and symbolic links");
#endif
    if (!noFile)
        program.writeFile(file, oldDay);
    if (fault == QLatin1String("folder where the day file goes")) {
        // Neither listed nor writable.
        QVERIFY(QDir().mkpath(program.path(file)));
    } else if (fault == QLatin1String("day file unreadable")) {
        // The process's own memory reads as an I/O error at offset 0, even for root.
        if (!QFile::link(QStringLiteral("/proc/self/mem"), program.path(file)))
            QSKIP("cannot link the day file to /proc/self/mem");
    } else if (fault == QLatin1String("data folder missing")) {
        // Removed before the screen opens, so the notepad has not loaded any file. That is why its
        // later save asks nothing, unlike the editor whose archive folder vanishes after loading.
        QVERIFY(QDir(program.path(QStringLiteral("date/notes"))).removeRecursively());
    } else if (fault == QLatin1String("name")) {
        // A folder the name could lead into is there.
        QVERIFY(QDir(program.archive()).mkdir(QStringLiteral("sub")));
    }

    QPlainTextEdit *box = nullptr;
    if (fault == QLatin1String("name")) {
        // Whatever name the editor is handed, only a file of the archive folder is written.
        auto *editor = qobject_cast<screens::EditNote *>(program.Show(screen));
        QVERIFY(editor);
        editor->open(name, store::crLfBreaks(store::fileText(oldDay)));
        box = textBox(editor);
    } else {
        box = openSaver(program, screen);
    }
    QVERIFY(box);
    ProgramFixture::typeInto(box, typed);
    // Taken after typing and before the save; the box must still hold exactly this once the save
    // has failed.
    const QString shown = box->toPlainText();
    QVERIFY(shown.contains(typed));
    const QString path = QDir::toNativeSeparators(program.path(file));
    // Where the whole message is known; otherwise it names the place.
    std::optional<store::Failure> expected;
    // These faults come only now, so that opening the screen and typing still work and the save is
    // the first thing to fail.
    if (fault == QLatin1String("full disk")) {
        QVERIFY(disk.fill());
        expected = store::failureAt(path, store::Failure::SystemError, ENOSPC);
    } else if (fault == QLatin1String("read-only disk")) {
        QVERIFY(disk.setReadOnly(true));
        expected = store::failureAt(path, store::Failure::SystemError, EROFS);
    } else if (sync) {
        // The file's own sync is what fails, not that of the day's version kept before it.
        program.writeFile(QStringLiteral("lumidary.ini"),
                          program.readFile(QStringLiteral("lumidary.ini"))
                              + "\n[versions]\ndays=0\n");
#ifdef Q_OS_LINUX
        syscalls::failAt("fdatasync", EIO);
#endif
        expected = store::failureAt(path, store::Failure::SystemError, EIO);
    } else if (replaced) {
        // Someone else's folder now stands where the file was, with a file of its own.
        QVERIFY(QFile::remove(program.path(file)));
        // The folder is not left empty: with a file of its own in it, the snapshot comparison
        // below also tells whether the failed save touched its contents.
        QVERIFY(QDir().mkpath(program.path(file)));
        program.writeFile(file + QStringLiteral("/mine"), "kept");
        expected = store::failureAt(path, store::Failure::NotRegularFile);
    } else if (unencodable) {
        // `said` lists each offending character once, in order of appearance: the entry with two
        // equal emoji expects one. `existed` chooses between the wording for a file left as it was
        // and for one that was not created.
        expected = failureOf(path, store::Failure::Unencodable, said);
        expected->existed = !noFile;
    } else if (fault == QLatin1String("day file unreadable")) {
        // An entry is added to what the day already holds, so the file is read first, and the
        // failure reported is one of reading and not of writing.
        expected = store::failureAt(path, store::Failure::SystemError, EIO);
        expected->reading = true;
    } else if (folderGone) {
        QVERIFY(QDir(program.archive()).removeRecursively());
        said = path;
    } else if (fault == QLatin1String("folder where the day file goes")) {
        said = QStringLiteral("Не удалось сохранить файл\n") + path + u'\n';
    } else if (fault == QLatin1String("data folder missing")) {
        said = QDir::toNativeSeparators(QStringLiteral("date/notes"));
    }
    // Taken after the fault is in place, so what the test itself removed or added does not count
    // as a change made by the save.
    const QByteArray before = program.snapshot();
    program.click(screen, saveItem);
#ifdef Q_OS_LINUX
    // Disarmed before the checks, since a failing check returns from the function at once and
    // would leave the fault armed for the rows that follow. The second save further down also
    // needs the real call.
    syscalls::disarm();
#endif

    QCOMPARE(program.messages.size(), 1);
    const QString message = program.messages.first().text;
    if (expected)
        QCOMPARE(message, wording::saveFailureText(*expected));
    else
        QVERIFY2(message.contains(QDir::toNativeSeparators(said)), qUtf8Printable(message));
    QVERIFY2(message.contains(QStringLiteral("Ваш текст остался на месте")),
             qUtf8Printable(message));
    // Also true where the loaded file has been replaced or has gone with its folder: the first
    // click reports the failure and does not ask about overwriting.
    QVERIFY(program.questions.isEmpty());
    // For the notepad's item 1 this shows that a failed save also stops the user from leaving the
    // screen.
    QCOMPARE(program.loaded(), QStringList{screen});
    QVERIFY(program.screen(screen)->isVisible());
    QCOMPARE(box->toPlainText(), shown);
    // In the rows left out there is no old file to compare: it was not written, a folder stands in
    // its place, or it went with its folder.
    if (!noFile && !replaced && !folderGone)
        QCOMPARE(program.readFile(file), oldDay);
    QCOMPARE(program.snapshot(), before); // nothing else written, nothing left behind
    QCOMPARE(program.quits, 0);
    if (fault == QLatin1String("name"))
        return; // no name to mend

    // Mended, the same screen saves what is in its box. The file the folder took away is gone
    // since the screen loaded it: the editor and the notepad ask before they make it anew.
    QString mended = shown;
    QString mendedTyped = typed;
    if (unencodable) {
        // Goes by UTF-16 units, so an emoji is removed as its two surrogates in turn. "😀∞" is
        // three units, and "Вечер 😀 и ∞" is left with its Cyrillic letters and spaces. The typed
        // text is mended separately because the box also holds what was loaded, and only the typed
        // part is searched for at the end.
        for (const QChar c : std::as_const(said)) {
            mended.remove(c);
            mendedTyped.remove(c);
        }
        box->setPlainText(mended);
    } else if (replaced || fault == QLatin1String("folder where the day file goes")) {
        QVERIFY(QDir(program.path(file)).removeRecursively());
    } else if (fault == QLatin1String("day file unreadable")) {
        QVERIFY(QFile::remove(program.path(file)));
    } else if (folderGone || fault == QLatin1String("data folder missing")) {
        // Only the folder comes back, not the file in it.
        QVERIFY(QDir().mkpath(QFileInfo(program.path(file)).path()));
    } else if (onDisk) {
        // Made writable before it is emptied, as nothing can be deleted on a read-only file
        // system. Both calls are made for both disk faults.
        disk.setReadOnly(false);
        disk.empty();
    }
    // Set before the click, because the question is answered while the click is being handled.
    program.answer = true;
    program.click(screen, saveItem);
    // Messages add up over the whole test, so one is still the failure from before and the second
    // save added none.
    QCOMPARE(program.messages.size(), 1);
    // The entry screen is left out because it adds to whatever the day holds and has no loaded
    // text that could be out of date.
    if ((replaced || folderGone) && screen != QLatin1String("addnote")) {
        QCOMPARE(program.questions.size(), 1);
        QCOMPARE(program.questions.first().text, wording::overwriteQuestion(path, true));
    } else {
        QVERIFY(program.questions.isEmpty());
    }
    QVERIFY(program.readFile(file) != oldDay);
    QVERIFY(program.readFile(file).contains(store::encode(mendedTyped)));
}

// Fifteen contents for each of two screens. Many of them mix line breaks that the box shows alike:
// "T1\rT2" reads as "T1\r\nT2" there, so simply writing the box's text back would change the file.
void tst_robust_screens::uneditedSaveKeepsEveryByte_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QByteArray>("bytes");
    // Built in a loop because it contains NUL, at which a QByteArray made from a plain string
    // literal would end.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    const QList<QPair<const char *, QByteArray>> fixtures = {
        {"one entry", "[10:00:00]\r\nT1\r\n\r\n\r\n"},
        {"two entries", "[12:30:00]\r\nT2\r\n\r\n[10:00:00]\r\nT1\r\n\r\n\r\n\r\n"},
        {"extra CR LF pairs at the end", "[10:00:00]\r\nT1\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"Windows-1251 text",
         "[10:00:00]\r\n\xc4\xee\xf0\xee\xe3\xee\xe9 \xe4\xed\xe5\xe2\xed\xe8\xea \xb8\xa8 "
         "\xab\xbb "
         "\x96\x97 \x85 \xb9\xa0\xe4\r\n\r\n\r\n"},
        {"tabs and spaces at line ends", "\t[10:00:00]  \r\n \tT1\t\r\n\r\n"},
        {"no final line break", "note"},
        {"empty", ""},
        {"a lone CR", "[10:00:00]\r\nT1\rT2\r\n\r\n\r\n"},
        {"a lone LF", "[10:00:00]\nT1\r\n\r\n\r\n"},
        {"a lone LF at the end", "[10:00:00]\r\nT1\n"},
        {"CR CR LF at the end", "[10:00:00]\r\nT1\r\n\r\n\r\r\n"},
        {"CR CR LF inside", "[12:30:00]\r\nT2\r\n\r\n[10:00:00]\r\nT1\r\r\n\r\n\r\r\n\r\n"},
        {"mixed line breaks", "a\r\nb\nc\rd\r\r\ne\n\n\r\r\n\r"},
        {"every byte value", everyByte + "\r\n"},
        {"binary", randomBytes(65536)},
    };
    for (const char *screen : {"EditNote", "lumidary"}) {
        for (const auto &[name, bytes] : fixtures)
            QTest::newRow(QByteArray(screen) + ", " + name) << QString::fromLatin1(screen) << bytes;
    }
}

void tst_robust_screens::uneditedSaveKeepsEveryByte()
{
    QFETCH(QString, screen);
    QFETCH(QByteArray, bytes);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString file = fileOf(screen);
    program.writeFile(file, bytes);
    QPlainTextEdit *box = openSaver(program, screen);
    QVERIFY(box);
    // Checked before the save, so a wrong load is not mistaken for a wrong save. The box shows the
    // file with its breaks turned into CR LF, while the comparison after the save is with the raw
    // bytes.
    QCOMPARE(static_cast<TextBox *>(box)->Text(), store::crLfBreaks(store::fileText(bytes)));

    program.click(screen, 0);
    QVERIFY(program.messages.isEmpty());
    QVERIFY(program.questions.isEmpty());
    QCOMPARE(program.readFile(file), bytes);
    // A successful save takes the editor back to the reader, so there is no editor left to save
    // from again. The notepad stays open.
    if (screen == QLatin1String("EditNote")) {
        QCOMPARE(program.loaded(), QStringList{"readnote"});
        return;
    }
    // Saved again, and once more on the way out: still the same bytes.
    program.click(screen, 0);
    program.click(screen, 1);
    QVERIFY(program.messages.isEmpty());
    // The notepad must not take the file it has just written itself for one changed by another
    // copy.
    QVERIFY(program.questions.isEmpty());
    QCOMPARE(program.readFile(file), bytes);
    QCOMPARE(program.loaded(), QStringList{"Form1"});
}

void tst_robust_screens::everyByteOfADayFileSurvivesViewingAndAnUneditedSave()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    // NUL, CR, LF, control characters, the no-break space and every letter, sixteen to a line.
    QByteArray bytes = "[10:00:00]\r\n";
    // Counting upwards puts LF (10) before CR (13) with other bytes between them, so the two never
    // meet as a CR LF pair and each stays a lone break.
    for (int b = 0; b < 256; ++b) {
        bytes += char(b);
        if (b % 16 == 15)
            bytes += "\r\n";
    }
    bytes += "\r\n\r\n\r\n";
    program.writeFile(dayFile, bytes);

    QPlainTextEdit *editor = openSaver(program, QStringLiteral("EditNote"));
    QVERIFY(editor);
    auto *box = dynamic_cast<TextBox *>(editor);
    QVERIFY(box);
    // The lone CR and LF are line breaks to the box; every other byte is a character of its own.
    QCOMPARE(box->Text(), store::crLfBreaks(store::decode(bytes.chopped(2))));
    // Adds up to 306: the time line with its break (12), the 254 bytes other than CR and LF, those
    // two as CR LF each (4), sixteen line ends (32), and two of the three final breaks (4). The
    // file's last CR LF is not part of the box's text, hence `chopped(2)` above.
    QCOMPARE(box->Text().size(), 12 + 254 + 2 * 2 + 16 * 2 + 4);
    program.click(QStringLiteral("EditNote"), 0);
    QVERIFY(program.messages.isEmpty());
    QVERIFY(program.questions.isEmpty());
    QCOMPARE(program.loaded(), QStringList{"readnote"});
    QCOMPARE(program.readFile(dayFile), bytes);
}

// `removed` chooses between a deleted file and one changed by another copy, and `answer` is the
// reply to the overwrite question. Each screen gets the four combinations and one unedited row;
// the last row is the editor's alone, as only the editor takes its text from a reader.
void tst_robust_screens::saveOverAFileChangedMeanwhileAsksFirst_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("beforeEditor"); // between selecting the day and the edit icon
    for (const char *screen : {"EditNote", "lumidary"}) {
        for (const bool removed : {false, true}) {
            for (const bool answer : {false, true})
                QTest::addRow("%s, %s, %s",
                              screen,
                              removed ? "removed" : "changed by another copy",
                              answer ? "overwritten" : "kept")
                    << QString::fromLatin1(screen) << true << removed << answer << false;
        }
        // Saving the text as it was loaded would undo the other copy's change just the same.
        QTest::addRow("%s, unedited, changed by another copy, kept", screen)
            << QString::fromLatin1(screen) << false << false << false << false;
    }
    // The editor rewrites the day from what the reader showed, not from what the file held at
    // the icon's click.
    QTest::newRow("EditNote, changed after the day was selected, kept")
        << "EditNote" << true << false << false << true;
}

void tst_robust_screens::saveOverAFileChangedMeanwhileAsksFirst()
{
    QFETCH(QString, screen);
    QFETCH(bool, edited);
    QFETCH(bool, removed);
    QFETCH(bool, answer);
    QFETCH(bool, beforeEditor);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString file = fileOf(screen);
    program.writeFile(file, oldDay);
    // Another copy of the program writes the file, or the file is removed.
    QByteArray meanwhile;
    // Changes the file through the store, so it ends up as another copy of the program would leave
    // it. `meanwhile` keeps those bytes and stays empty for a removed file. A QVERIFY that fails
    // in here returns from the lambda only; the test function goes on with the failure recorded.
    const auto changeMeanwhile = [&] {
        if (removed) {
            QVERIFY(QFile::remove(program.path(file)));
        } else if (screen == QLatin1String("EditNote")) {
            QVERIFY(store::addEntry(program.archive(),
                                    QStringLiteral("001. 02.04.2012"),
                                    QStringLiteral("[11:00:00]"),
                                    QStringLiteral("другая копия"))
                        .ok);
            meanwhile = program.readFile(file);
        } else {
            // This copy claims to have loaded `oldDay`, which is what the file still holds, so its
            // save goes through without a question and needs no callback to ask one.
            store::Shown other{true, store::crLfBreaks(store::fileText(oldDay))};
            QVERIFY(
                store::saveNote(program.path(file), QStringLiteral("другая копия"), other, nullptr)
                    .ok);
            meanwhile = program.readFile(file);
        }
    };
    QPlainTextEdit *box = nullptr;
    if (beforeEditor) {
        // Does by hand what `openEditorFromReader()` does in one go, so that the change can fall
        // between selecting the day and clicking the icon.
        program.Show(QStringLiteral("readnote"));
        program.selectDayFile(0);
        changeMeanwhile();
        QTest::mouseClick(control<QWidget>(program.screen(QStringLiteral("readnote")),
                                           QStringLiteral("Picture1")),
                          Qt::LeftButton);
        box = textBox(program.screen(QStringLiteral("EditNote")));
    } else {
        box = openSaver(program, screen);
    }
    QVERIFY(box);
    if (edited) {
        box->moveCursor(QTextCursor::End);
        ProgramFixture::typeInto(box, QStringLiteral("Вечер"));
    }
    const QString shown = box->toPlainText();
    // What the file must hold if the user agrees: the box's text in Windows-1251 and the final CR
    // LF that the box leaves out. With "Вечер" typed at the end, the old day becomes "[10:00:00]",
    // "Утро", an empty line and "Вечер", each ending in CR LF. Worked out before the click,
    // because a successful save closes the editor and its box.
    const QByteArray typed = store::encode(static_cast<TextBox *>(box)->Text()) + "\r\n";
    if (!beforeEditor)
        changeMeanwhile();
    program.answer = answer;
    program.click(screen, 0);

    QCOMPARE(program.questions.size(), 1);
    // `removed` selects the wording: a file that is gone is asked about differently from one that
    // has changed.
    QCOMPARE(program.questions.first().text,
             wording::overwriteQuestion(QDir::toNativeSeparators(program.path(file)), removed));
    QCOMPARE(program.questions.first().title, QStringLiteral("Lumidary"));
    QVERIFY(program.messages.isEmpty());
    if (!answer) {
        // Kept: the file as the other copy left it, the screen with its text.
        QCOMPARE(program.fileExists(file), !removed);
        QCOMPARE(program.readFile(file), meanwhile);
        QCOMPARE(program.loaded(), QStringList{screen});
        QCOMPARE(box->toPlainText(), shown);
        return;
    }
    // Agreeing replaces the whole file; the other copy's text is not merged in.
    QCOMPARE(program.readFile(file), typed);
    // Holds because each row that answers yes also types; an unedited row with that answer would
    // fail here.
    QVERIFY(typed.contains("\xc2\xe5\xf7\xe5\xf0")); // Вечер
    QCOMPARE(program.loaded(),
             QStringList{screen == QLatin1String("EditNote") ? "readnote" : "lumidary"});
    // Once written, the notepad's text is the file's again: a second save asks nothing.
    if (screen == QLatin1String("lumidary")) {
        // The count of questions stays at the one from the first save.
        program.click(screen, 0);
        QCOMPARE(program.questions.size(), 1);
        QCOMPARE(program.readFile(file), typed);
    }
}

void tst_robust_screens::longTextKeepsEveryLineThroughTheTextBox()
{
    // Long enough that the box groups its lines into several blocks.
    QStringList lines;
    for (int n = 0; n < 200; ++n)
        lines << (n % 7 == 3 ? QString() : QStringLiteral("строка %1").arg(n));
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n");
    QWidget window;
    window.resize(400, 300);
    TextBox box(&window, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.setGeometry(0, 0, 400, 300);
    window.show();
    box.setText(text);
    QCOMPARE(box.Text(), text);
    QCOMPARE(box.toPlainText(),
             QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // Each line is a line for the keyboard too, across the blocks: a break typed at the start
    // of line 130 lands exactly there.
    box.moveCursor(QTextCursor::Start);
    for (int n = 0; n < 130; ++n)
        box.moveCursor(QTextCursor::Down);
    QTest::keyClick(&box, Qt::Key_Return);
    // Return at the start of a line leaves an empty line in its place and pushes the old one down,
    // which is what inserting an empty string at 130 does to the list.
    lines.insert(130, QString());
    QCOMPARE(box.Text(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n"));
}

void tst_robust_screens::lockedBoxReadsALongLineBackAsItWas_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("words") << longLine(100000) + QStringLiteral("\r\nдальше\r\n");
    QTest::newRow("no space at all") << QString(70000, u'ж') + QStringLiteral("\r\n");
    // One character in front, so that the pairs straddle where a part would end.
    QTest::newRow("pairs of surrogates")
        << QStringLiteral("x") + QStringLiteral("😀").repeated(30000);
    // The letter and its accent are two separate characters. With the "x" in front each letter
    // sits at an odd offset and its accent at an even one, so a cut at a round, even length would
    // put the accent at the start of a part.
    QTest::newRow("combining marks")
        << QStringLiteral("x") + QStringLiteral("е\u0301").repeated(30000);
    QTest::newRow("lone breaks") << QStringLiteral("a\rb\nc\r\r\n") + longLine(40000);
}

void tst_robust_screens::lockedBoxReadsALongLineBackAsItWas()
{
    QFETCH(QString, text);
    QWidget window;
    window.resize(400, 300);
    TextBox locked(&window, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    locked.setLocked(true);
    locked.setGeometry(0, 0, 400, 300);
    // Serves as the reference: the same text in a box that is not locked, whose `Text()` the
    // locked one must match.
    TextBox editable(&window, QStringLiteral("Text2"), TextBox::VerticalScrollBar);
    window.show();
    locked.setText(text);
    editable.setText(text);
    // The locked box shows a long line in parts and reads back what an editable box does.
    QCOMPARE(locked.Text(), editable.Text());
    // Texts with a CR are compared with the editable box only, since the box may turn lone breaks
    // into CR LF and need not return them as they were given.
    if (!text.contains(QLatin1Char('\r')))
        QCOMPARE(locked.Text(), text);
    // No part begins inside a character.
    for (QTextBlock block = locked.document()->begin(); block.isValid(); block = block.next()) {
        // The split shows in the document as separate blocks, so the first character of each block
        // is where a part may begin.
        const QString part = block.text();
        QVERIFY(part.isEmpty() || (!part.front().isLowSurrogate() && !part.front().isMark()));
    }
}

void tst_robust_screens::longLineIsCopiedAndEditedWhole()
{
    const QString line = longLine(50000);
    QWidget window;
    window.resize(400, 300);
    TextBox box(&window, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.setLocked(true);
    box.setGeometry(0, 0, 400, 300);
    window.show();
    box.setText(line + QStringLiteral("\r\nконец"));

    box.selectAll();
    box.copy();
    // The parts are separate blocks in the document, yet the copy must have a break only where the
    // text has one.
    QCOMPARE(QGuiApplication::clipboard()->text(), line + QStringLiteral("\nконец"));
    // From within the first part to within the last.
    QTextCursor cursor = box.textCursor();
    // Position 100 lies within the first part. Three steps left from the end of "конец" leave
    // "ко", so the copy runs across every cut between the parts and one real line break.
    cursor.setPosition(100);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 3);
    box.setTextCursor(cursor);
    box.copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), line.mid(100) + QStringLiteral("\nко"));

    // Unlocked, the line is edited as one: what is typed at its end goes there.
    box.setLocked(false);
    QCOMPARE(box.Text(), line + QStringLiteral("\r\nконец"));
    // Offset 50000 with length 0 puts the cursor after the line's last character and before its CR
    // LF. The offset counts in the text as a whole, so it is right only if unlocking has joined
    // the parts again.
    box.selectInText(line.size(), 0);
    QTest::keyClick(&box, Qt::Key_Exclam);
    QCOMPARE(box.Text(), line + QStringLiteral("!\r\nконец"));

    // A text set afterwards keeps nothing of the split.
    box.setLocked(true);
    // Sets a text that is split and at once replaces it with a short one; a note of the old cuts
    // left behind would join or break the new lines wrongly when they are read back.
    box.setText(line);
    box.setText(QStringLiteral("a\r\nb"));
    QCOMPARE(box.Text(), QStringLiteral("a\r\nb"));
}

// Supplies `main()` with the QApplication that the widgets and the clipboard need. The test class
// is declared in a .cpp file, so the code moc generates for it has to be included at the end.
QTEST_MAIN(tst_robust_screens)
#include "tst_robust_screens.moc"
