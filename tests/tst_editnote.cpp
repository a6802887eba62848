/*
 * Drives the EditNote screen through ProgramFixture and checks the bytes that end up on disk and
 * the screen that is left. Outside the layout test, each test writes a day file, opens the editor
 * on it, either directly or through the reader's list, and clicks item 0, which saves, or item 1,
 * which goes back. Either way the reader, readnote, takes the editor's place. One rule runs
 * through the expected bytes: the box gets the file without its final CR LF, and saving puts one
 * CR LF after whatever the box holds.
 */
#include "ProgramFixture.h"

#include "screens/EditNote.h"
#include "shell/Controls.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Settings.h"

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QTest>

using namespace shell;

namespace {

const QString editor = QStringLiteral("EditNote");

TextBox *editorText(ProgramFixture &program)
{
    return control<TextBox>(program.screen(editor), QStringLiteral("Text1"));
}

// The day file as the reader shows it; the reader's viewer is never without a text.
QString shownText(ProgramFixture &program, const QString &name)
{
    // A file that can't be loaded gives an empty string rather than a null one, so open() is
    // handed a text in either case.
    const store::LoadResult loaded = store::load(program.archive() + QLatin1Char('/') + name);
    return loaded.ok ? store::crLfBreaks(loaded.text) : QStringLiteral("");
}

// Opens the editor as the reader does (shown first, then handed the file's name and the text the
// reader shows) and, where text differs from that, puts text in its box as the user's edit.
TextBox *openEditor(ProgramFixture &program, const QString &name, const QString &text = {})
{
    // The cast fails when the screen shown is not an EditNote; callers check the returned box,
    // which is null then too.
    auto *screen = qobject_cast<screens::EditNote *>(program.Show(editor));
    if (!screen)
        return nullptr;
    screen->open(name, shownText(program, name));
    TextBox *box = editorText(program);
    // Null and empty differ here: the default argument is null and leaves the file's text in the
    // box, while an empty, non-null text clears it, as the "empty" row of the saving test needs.
    if (box && !text.isNull())
        box->setText(text);
    return box;
}

QListView *fileList(ProgramFixture &program)
{
    return control<QListView>(program.screen(QStringLiteral("readnote")), QStringLiteral("File1"));
}

// dayPath must end in dayFile: tests write and read the file by the path, but hand the editor only
// the name, which shownText() joins to the archive folder.
const QString dayFile = QStringLiteral("001. 02.04.2012");
const QString dayPath = QStringLiteral("date/notes/archive/001. 02.04.2012");

} // namespace

class tst_editnote : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void layoutStandsAtItsTwips();
    void savingWritesTheTextAsItStands_data();
    void savingWritesTheTextAsItStands();
    void typedLineBreaksAreWrittenAsCrLf();
    void goingBackWritesNothing();
    void editorReceivesTheSelectedFileFromTheReader();
    void eitherItemReturnsToAReaderWithNothingSelected_data();
    void eitherItemReturnsToAReaderWithNothingSelected();
};

void tst_editnote::cleanup()
{
    // Runs after every test and every data row. Each test keeps its ProgramFixture as a local, so
    // the fixture is already destroyed here and a screen still alive has outlived it.
    ProgramFixture::checkNoScreenLeft();
}

void tst_editnote::layoutStandsAtItsTwips()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    QWidget *screen = program.Show(editor);
    QCOMPARE(screen->windowTitle(), QStringLiteral("Lumidary. Редактирование записи."));
    QCOMPARE(screen->geometry(), QRect(209, 172, 386, 410));

    auto *warning = control<QLabel>(screen, QStringLiteral("Label3"));
    QVERIFY(warning);
    QCOMPARE(warning->geometry(), QRect(8, 8, 369, 41));
    QCOMPARE(warning->text(),
             QStringLiteral("Вы редактируете заранее уже сохраненную запись, если не хотите ничего "
                            "изменять, то просто нажмите вернуться, но если Вы сохраните что-то "
                            "изменив, то возвратить оригинал текста уже будет невозможно."));
    QVERIFY(warning->wordWrap());
    QCOMPARE(warning->alignment(), Qt::AlignCenter);
    QVERIFY(!warning->autoFillBackground());
    // Show() alone leaves the tag empty; it holds the day file's name once the reader has opened a
    // file, as editorReceivesTheSelectedFileFromTheReader() checks.
    QVERIFY(tag(warning).isEmpty());

    TextBox *box = editorText(program);
    QVERIFY(box);
    QCOMPARE(box->geometry(), QRect(16, 64, 353, 289));
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
    QVERIFY(!box->isReadOnly());

    QCOMPARE(program.item(editor, 0)->text(),
             QStringLiteral("Я удовлетворен и готов сохранить изменения."));
    QCOMPARE(program.item(editor, 0)->geometry(), QRect(16, 360, 353, 17));
    QCOMPARE(program.item(editor, 1)->text(),
             QStringLiteral("Я не уверен, что верно поступаю, и хочу вернуться."));
    QCOMPARE(program.item(editor, 1)->geometry(), QRect(16, 384, 353, 17));
    // Items count from 0, so this holds the screen to exactly two.
    QVERIFY(!program.item(editor, 2));
}

void tst_editnote::savingWritesTheTextAsItStands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The text ends in two line breaks and the bytes in three: saving adds its own without looking
    // at those already there. Each Cyrillic letter becomes one byte, so the six letters of the
    // first word are six bytes.
    QTest::newRow("edited entry") << "[12:30:00]\r\nПривет, мир\r\n\r\n"
                                  << QByteArray("[12:30:00]\r\n\xcf\xf0\xe8\xe2\xe5\xf2, "
                                                "\xec\xe8\xf0\r\n\r\n\r\n");
    QTest::newRow("ends in two exclamation marks") << "Ура!!" << QByteArray("\xd3\xf0\xe0!!\r\n");
    QTest::newRow("ends in eleven equal characters")
        << "aaaaaaaaaaa" << QByteArray("aaaaaaaaaaa\r\n");
    QTest::newRow("ends in a line break") << "a\r\n" << QByteArray("a\r\n\r\n");
    QTest::newRow("one character") << "x" << QByteArray("x\r\n");
    // Even an empty box leaves a file of two bytes, the added CR LF, not an empty file.
    QTest::newRow("empty") << "" << QByteArray("\r\n");
    // Split into many blocks in the box, saved as the one line it is.
    const QString line = QStringLiteral("слово ").repeated(20000) + QStringLiteral("\r\nконец");
    // 20,000 times six characters make a first line of 120,000. The expected bytes come from
    // store::encode(), so this row checks that no break is added or lost, while the rows above pin
    // the encoding itself.
    QTest::newRow("a long line") << line << store::encode(line + QStringLiteral("\r\n"));
}

void tst_editnote::savingWritesTheTextAsItStands()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    ProgramFixture program;
    // The old content differs from each row's text, so a save that wrote nothing or appended to
    // the file would fail the byte comparison.
    program.writeFile(dayPath, "[10:00:00]\r\nold\r\n\r\n\r\n");
    QVERIFY(openEditor(program, dayFile, text));
    program.click(editor, 0);
    QCOMPARE(program.readFile(dayPath), bytes);
    QVERIFY(program.messages.isEmpty());
    // openEditor() never showed the reader, so it is the click that loads it, and the editor must
    // be unloaded by then.
    QCOMPARE(program.loaded(), QStringList{"readnote"});
    QVERIFY(program.screen(QStringLiteral("readnote"))->isVisible());
}

void tst_editnote::typedLineBreaksAreWrittenAsCrLf()
{
    ProgramFixture program;
    program.writeFile(dayPath, "[10:00:00]\r\nold\r\n\r\n\r\n");
    TextBox *box = openEditor(program, dayFile);
    QVERIFY(box);
    // The file has three line breaks after "old" and the box holds two of them, so the end of the
    // text is an empty line below a blank one. Typing there gives "old", a blank line, then "new".
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("new"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("line"));
    QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier); // a line break within the paragraph
    QTest::keyClicks(box, QStringLiteral("end"));
    program.click(editor, 0);
    // Return starts a new paragraph and Shift+Return only a new line inside one, which QTextEdit
    // stores as different characters; both must reach the file as CR LF. The last CR LF is the one
    // saving adds.
    QCOMPARE(program.readFile(dayPath),
             QByteArray("[10:00:00]\r\nold\r\n\r\nnew\r\nline\r\nend\r\n"));
}

void tst_editnote::goingBackWritesNothing()
{
    ProgramFixture program;
    program.writeFile(dayPath, "[10:00:00]\r\nT1\r\n\r\n\r\n");
    TextBox *box = openEditor(program, dayFile);
    QVERIFY(box);
    QTest::keyClicks(box, QStringLiteral("changed"));
    // Taken after the typing and just before the click, so a difference can only come from going
    // back.
    const QByteArray before = program.snapshot();
    program.click(editor, 1);
    QCOMPARE(program.snapshot(), before);
    QVERIFY(program.messages.isEmpty());
    QCOMPARE(program.loaded(), QStringList{"readnote"});
}

void tst_editnote::editorReceivesTheSelectedFileFromTheReader()
{
    ProgramFixture program;
    // The byte \xa0 is a no-break space, which QTextDocument::toPlainText() would turn into a
    // plain one. Comparing bytes after the save shows whether it survived the way into the box and
    // out again.
    const QByteArray second(
        "[12:30:00]\r\n\xc2\xf2\xee\xf0\xee\xe9\xa0\xe4\xe5\xed\xfc\r\n\r\n\r\n");
    program.writeFile(dayPath, "[10:00:00]\r\nfirst\r\n\r\n\r\n");
    program.writeFile(QStringLiteral("date/notes/archive/002. 03.04.2012"), second);
    program.Show(QStringLiteral("readnote"));
    // Rows count from 0, so 1 is the second file. With two files in the archive, an editor that
    // got the wrong one shows it in both tag and text.
    program.openEditorFromReader(1);
    QCOMPARE(program.loaded(), QStringList{"EditNote"});
    QCOMPARE(tag(control<QLabel>(program.screen(editor), QStringLiteral("Label3"))),
             QStringLiteral("002. 03.04.2012"));
    // chopped(2) drops the final CR LF that the box is not given; saving restores it, which is why
    // an unchanged entry keeps its bytes.
    QCOMPARE(editorText(program)->Text(), store::decode(second.chopped(2)));

    // Saved unchanged, the file keeps its bytes.
    program.click(editor, 0);
    QCOMPARE(program.readFile(QStringLiteral("date/notes/archive/002. 03.04.2012")), second);
    QVERIFY(program.messages.isEmpty());
}

void tst_editnote::eitherItemReturnsToAReaderWithNothingSelected_data()
{
    QTest::addColumn<int>("index");
    QTest::newRow("save") << 0;
    QTest::newRow("back") << 1;
}

void tst_editnote::eitherItemReturnsToAReaderWithNothingSelected()
{
    QFETCH(int, index);
    ProgramFixture program;
    program.writeFile(dayPath, "[10:00:00]\r\nT1\r\n\r\n\r\n");
    program.Show(QStringLiteral("readnote"));
    program.openEditorFromReader(0);
    QCOMPARE(program.loaded(), QStringList{"EditNote"});
    program.click(editor, index);
    QCOMPARE(program.loaded(), QStringList{"readnote"});
    // The list and the viewer are looked up only after the click, because the reader that opened
    // the editor was unloaded and this is a newly loaded one.
    QListView *list = fileList(program);
    QVERIFY(list);
    // Saving overwrites the day file under its own name, so there is still one row, not two.
    QCOMPARE(list->model()->rowCount(), 1);
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    auto *viewer
        = control<TextBox>(program.screen(QStringLiteral("readnote")), QStringLiteral("Text1"));
    QVERIFY(viewer);
    // With nothing selected the viewer shows its prompt to pick a date, not the entry just edited.
    QVERIFY(viewer->Text().startsWith(QStringLiteral("Выберите из списка слева дату")));
}

// The .moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in
// a header.
QTEST_MAIN(tst_editnote)
#include "tst_editnote.moc"
