/*
 * Drives the "lumidary" screen through a ProgramFixture and checks what it displays and which
 * bytes it leaves in date/notes/note. Each test builds its own fixture; apart from the layout
 * check, they enter from Form1, act on the items by index, and then look at the file, the loaded
 * screens and the recorded messages. Text and file differ by one closing line break, which loading
 * takes off and saving puts on.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace shell;

namespace {

const QString notepad = QStringLiteral("lumidary");
const QString notePath = QStringLiteral("date/notes/note");

TextBox *noteText(ProgramFixture &program)
{
    return control<TextBox>(program.screen(notepad), QStringLiteral("Text1"));
}

// The way a user arrives: from the main menu's item "Блокнот".
TextBox *openFromMenu(ProgramFixture &program)
{
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 4);
    return noteText(program);
}

void type(TextBox *box, const QString &text)
{
    // Moves to the end first, so the text is appended wherever the cursor stood: "keep" and "
    // changed" give "keep changed".
    box->moveCursor(QTextCursor::End);
    ProgramFixture::typeInto(box, text);
}

} // namespace

class tst_notepad : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void layoutStandsAtItsTwips();
    void firstVisitIsEmptyAndBackLeavesNoFile();
    void loadsTheNoteFile();
    void savingAgainLeavesTheSameBytes();
    void backAfterAChangeDiscardsItSilently();
    void unreadableNoteEndsTheProgram();
};

void tst_notepad::cleanup()
{
    // QtTest calls this after each test function returns, so the local fixture is already
    // destroyed, also when a check failed and returned early.
    ProgramFixture::checkNoScreenLeft();
}

void tst_notepad::layoutStandsAtItsTwips()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    QWidget *screen = program.Show(notepad);
    QCOMPARE(screen->windowTitle(), QStringLiteral("Lumidary"));
    QCOMPARE(screen->size(), QSize(370, 478));

    TextBox *box = noteText(program);
    QVERIFY(box);
    QCOMPARE(box->geometry(), QRect(8, 8, 353, 385));
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    QVERIFY(!box->isReadOnly());

    // In item order: 0 saves and stays, 1 saves and goes to Form1, 2 goes back without saving. The
    // clicks in the tests below rely on these indices.
    const QStringList captions
        = {"Сохранить и продолжить.", "Сохранить и вернуться.", "Вернуться."};
    for (int i = 0; i < 3; ++i) {
        QLabel *item = program.item(notepad, i);
        QVERIFY(item);
        QCOMPARE(item->text(), captions.at(i));
        // The items stand at y = 400, 424 and 448; the last ends at 465, inside the screen's
        // height of 478.
        QCOMPARE(item->geometry(), QRect(8, 400 + 24 * i, 353, 17));
    }
    QVERIFY(!program.item(notepad, 3));
}

void tst_notepad::firstVisitIsEmptyAndBackLeavesNoFile()
{
    ProgramFixture program;
    TextBox *box = openFromMenu(program);
    QVERIFY(box);
    // No password on the way: the menu hands over to the notepad directly.
    QCOMPARE(program.loaded(), QStringList{"lumidary"});
    QVERIFY(program.screen(notepad)->isVisible());
    QVERIFY(box->Text().isEmpty());

    program.click(notepad, 2);
    QVERIFY(!program.fileExists(notePath));
    QCOMPARE(program.loaded(), QStringList{"Form1"});
    QVERIFY(program.messages.isEmpty());
}

void tst_notepad::loadsTheNoteFile()
{
    ProgramFixture program;
    // Windows-1251 bytes with three line breaks after the 1; the box must show two, as loading
    // drops the one that saving adds. The non-breaking space (a0) has to survive as such.
    program.writeFile(notePath, "\xc7\xe0\xec\xe5\xf2\xea\xe0\xa0\xb9\r\n\r\n1\r\n\r\n\r\n");
    TextBox *box = openFromMenu(program);
    QVERIFY(box);
    QCOMPARE(box->Text(), QStringLiteral("Заметка\u00a0№\r\n\r\n1\r\n\r\n"));
}

void tst_notepad::savingAgainLeavesTheSameBytes()
{
    ProgramFixture program;
    TextBox *box = openFromMenu(program);
    QVERIFY(box);
    type(box, QStringLiteral("Купить хлеба"));
    QTest::keyClick(box, Qt::Key_Return);
    type(box, QStringLiteral("и молока!!"));
    program.click(notepad, 0);
    const QByteArray saved = program.readFile(notePath);
    QCOMPARE(saved,
             QByteArray("\xca\xf3\xef\xe8\xf2\xfc \xf5\xeb\xe5\xe1\xe0\r\n"
                        "\xe8 \xec\xee\xeb\xee\xea\xe0!!\r\n"));
    QCOMPARE(program.loaded(), QStringList{"lumidary"});

    program.click(notepad, 0);
    QCOMPARE(program.readFile(notePath), saved);
    program.click(notepad, 1);
    QCOMPARE(program.readFile(notePath), saved);
    QCOMPARE(program.loaded(), QStringList{"Form1"});

    // This time the text goes through loading as well. If loading kept the final line break, this
    // save would add a second one after "!!".
    QVERIFY(openFromMenu(program));
    program.click(notepad, 0);
    QCOMPARE(program.readFile(notePath), saved);
    QVERIFY(program.messages.isEmpty());
}

void tst_notepad::backAfterAChangeDiscardsItSilently()
{
    ProgramFixture program;
    program.writeFile(notePath, "keep\r\n");
    TextBox *box = openFromMenu(program);
    QVERIFY(box);
    type(box, QStringLiteral(" changed"));
    // Taken after typing and before leaving, so equality shows that item 2 itself wrote nothing.
    const QByteArray before = program.snapshot();
    program.click(notepad, 2);
    QCOMPARE(program.snapshot(), before);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.loaded(), QStringList{"Form1"});

    QCOMPARE(openFromMenu(program)->Text(), QStringLiteral("keep"));
}

void tst_notepad::unreadableNoteEndsTheProgram()
{
#ifndef Q_OS_UNIX
    QSKIP("needs /proc/self/mem and symbolic links");
#endif
    ProgramFixture program;
    // The process's own memory reads as an I/O error at offset 0, even for root.
    if (!QFile::link(QStringLiteral("/proc/self/mem"), program.path(notePath)))
        QSKIP("cannot link the note to /proc/self/mem");
    // The returned box is ignored, since the failed load may leave no screen to find it on.
    openFromMenu(program);
    QCOMPARE(program.messages.size(), 1);
    QCOMPARE(program.messages.first().icon, platform::MsgIcon::Critical);
    QVERIFY2(program.messages.first().text.contains(QStringLiteral("note")),
             qUtf8Printable(program.messages.first().text));
    // An empty notepad in front of the user could be saved over the note.
    QVERIFY(program.loaded().isEmpty());
    QCOMPARE(program.quits, 1);
}

QTEST_MAIN(tst_notepad)
#include "tst_notepad.moc"
