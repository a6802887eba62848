#include "shell/TextBox.h"
#include "store/Files.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <tuple>

using namespace shell;

namespace {

// Lines of a day, with CR LF or with some other breaks, long enough to reach the document in many
// pieces.
QString dayText(const QString &lineBreak)
{
    return (QStringLiteral("Сегодня утром шёл дождь, а к обеду выглянуло солнце.\r\n")
            + QStringLiteral("[12:30:00]") + lineBreak)
        .repeated(20000);
}

// The text as a save takes it, a piece at a time.
QString inPieces(const TextBox &box)
{
    QString whole;
    box.textPieces([&whole](QStringView piece) { whole += piece; });
    return whole;
}

} // namespace

class tst_textboxlong : public QObject
{
    Q_OBJECT

private slots:
    void longTextOpensAsGiven_data();
    void longTextOpensAsGiven();
    void aShownBoxOpensATextAtItsStart_data();
    void aShownBoxOpensATextAtItsStart();
    void editsOfALongTextComeBack();
    void aLongLineIsEditedAcrossItsSeams_data();
    void aLongLineIsEditedAcrossItsSeams();
    void aLineIsSplitOnlyPastABlocksLength_data();
    void aLineIsSplitOnlyPastABlocksLength();
};

void tst_textboxlong::longTextOpensAsGiven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("expected");
    const QString crLf = dayText(QStringLiteral("\r\n"));
    const QString mixed = dayText(QStringLiteral("\n")) + QStringLiteral("\r\rend");
    const QString oneLine = QStringLiteral("слово ").repeated(200000);
    QTest::newRow("CR LF, editable") << crLf << false << crLf;
    QTest::newRow("CR LF, locked") << crLf << true << crLf;
    QTest::newRow("lone LF and CR, editable") << mixed << false << store::crLfBreaks(mixed);
    QTest::newRow("lone LF and CR, locked") << mixed << true << store::crLfBreaks(mixed);
    QTest::newRow("one long line, locked") << oneLine << true << oneLine;
    // The first line of a long text reaches the document before the rest.
    const QString emptyFirst = QStringLiteral("\r\n") + crLf;
    QTest::newRow("an empty first line, locked") << emptyFirst << true << emptyFirst;
    const QString longFirst = QString(20000, u'x') + QStringLiteral("\r\n") + crLf;
    QTest::newRow("a long first line, editable") << longFirst << false << longFirst;
    QTest::newRow("a long first line, locked") << longFirst << true << longFirst;
    // A separator the document reads as a line break comes back as one.
    QTest::newRow("a no-break space and a line separator, editable")
        << crLf + QChar(QChar::Nbsp) + QChar(QChar::LineSeparator) << false
        << crLf + QChar(QChar::Nbsp) + QStringLiteral("\r\n");
    // The document starts a block at each of these too, in a piece of its own far into the text.
    QTest::newRow("a paragraph separator and frame marks, editable")
        << crLf + QChar(QChar::ParagraphSeparator) + u'a' + QChar(0xfdd0) + u'b' + QChar(0xfdd1)
               + u'c'
        << false << crLf + QStringLiteral("\r\na\r\nb\r\nc");
}

// A long text comes back with its line breaks as CR LF, opens at its start, and is no edit of its
// own: it is not modified and cannot be undone.
void tst_textboxlong::longTextOpensAsGiven()
{
    QFETCH(QString, text);
    QFETCH(bool, locked);
    QFETCH(QString, expected);
    TextBox box(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.resize(305, 369);
    box.setLocked(locked);
    box.setText(QStringLiteral("earlier\r\n"));
    box.setText(text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.Text(), expected);
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        QVERIFY2(!line.contains(QChar(QChar::ParagraphSeparator)) && !line.contains(QChar(0xfdd0))
                     && !line.contains(QChar(0xfdd1)),
                 "a block holds a break of its own");
    }
    QCOMPARE(box.textCursor().position(), 0);
    QCOMPARE(box.verticalScrollBar()->value(), 0);
    QVERIFY(!box.document()->isModified());
    QVERIFY(!box.document()->isUndoAvailable());
    box.document()->undo();
    QCOMPARE(box.Text(), expected);
    QCOMPARE(inPieces(box), expected);
    // Changed, the box writes its document out, split lines and all.
    QTextCursor(box.document()).insertText(QStringLiteral("X"));
    QCOMPARE(box.Text(), QStringLiteral("X") + expected);
    QCOMPARE(inPieces(box), QStringLiteral("X") + expected);
}

void tst_textboxlong::aShownBoxOpensATextAtItsStart_data()
{
    QTest::addColumn<QString>("text");
    const QString oneLine = QStringLiteral("слово ").repeated(200000);
    QTest::newRow("a short line") << QStringLiteral("день");
    QTest::newRow("one character") << QStringLiteral("д");
    QTest::newRow("one long line") << oneLine;
    QTest::newRow("an empty first line") << QStringLiteral("\r\n") + oneLine;
    QTest::newRow("a paragraph separator first") << QChar(QChar::ParagraphSeparator) + oneLine;
    QTest::newRow("a letter of two units first") << QStringLiteral("😀") + oneLine;
    QTest::newRow("lines of a day") << dayText(QStringLiteral("\r\n"));
}

// Given to a box already shown and focused, as the editor does, a text opens at its start with the
// cursor before its first character, and is no edit of its own.
void tst_textboxlong::aShownBoxOpensATextAtItsStart()
{
    QFETCH(QString, text);
    TextBox box(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.resize(305, 369);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setText(QStringLiteral("earlier\r\n"));
    box.moveCursor(QTextCursor::End);
    QStringList heard;
    connect(&box, &QPlainTextEdit::textChanged, &box, [&] { heard << box.Text(); });
    box.setText(text);
    const QString expected
        = store::crLfBreaks(text).replace(QChar(QChar::ParagraphSeparator), QStringLiteral("\r\n"));
    QCOMPARE(box.Text(), expected);
    // Heard of with its first line at least, never with its first character alone.
    QCOMPARE(heard.constLast(), expected);
    for (const QString &once : std::as_const(heard))
        QVERIFY(once.size() > 1 || once == expected);
    QCOMPARE(box.textCursor().position(), 0);
    QVERIFY(!box.textCursor().hasSelection());
    QCOMPARE(box.verticalScrollBar()->value(), 0);
    QVERIFY(!box.document()->isModified());
    QVERIFY(!box.document()->isUndoAvailable());
    // Typed, the character goes in before the text.
    QTest::keyClicks(&box, QStringLiteral("X"));
    QVERIFY(box.Text().startsWith(QStringLiteral("X") + expected.first(1)));
}

// What the user types in a long text is in it, and all undone the text is as it was given.
void tst_textboxlong::editsOfALongTextComeBack()
{
    const QString text = dayText(QStringLiteral("\r\n"));
    TextBox box(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.setText(text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("X"));
    QCOMPARE(box.Text(), QStringLiteral("X") + text);
    QVERIFY(box.document()->isModified());
    box.moveCursor(QTextCursor::End);
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(box.Text(), QStringLiteral("X") + text + QStringLiteral("\r\n"));
    QCOMPARE(inPieces(box), box.Text());
    while (box.document()->isUndoAvailable())
        box.document()->undo();
    QCOMPARE(box.Text(), text);
    QVERIFY(!box.document()->isModified());
}

void tst_textboxlong::aLongLineIsEditedAcrossItsSeams_data()
{
    QTest::addColumn<int>("key");          // 0: a paste of two lines
    QTest::addColumn<int>("step");         // from the seam, in the line; the seam is no character
    QTest::addColumn<QString>("typed");    // at the step, in the line as Text() gives it
    QTest::addColumn<QString>("expected"); // what stands there instead of the line's character
    QTest::newRow("Enter in a split part") << int(Qt::Key_Return) << 5 << QString() << "\r\n";
    QTest::newRow("Enter at a seam") << int(Qt::Key_Return) << 0 << QString() << "\r\n";
    QTest::newRow("Backspace at a seam") << int(Qt::Key_Backspace) << 0 << QString() << QString();
    QTest::newRow("Delete at a seam") << int(Qt::Key_Delete) << 0 << QString() << QString();
    QTest::newRow("a paste of two lines at a seam") << 0 << 0 << "x\ny"
                                                    << "x\r\ny";
}

// A long line is split into blocks the box lays out one by one; what the user does at a seam or
// in a part is done to the line, and all undone the line is as it was.
void tst_textboxlong::aLongLineIsEditedAcrossItsSeams()
{
    QFETCH(int, key);
    QFETCH(int, step);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    const QString line = QStringLiteral("слово ").repeated(20000);
    const QString text = line + QStringLiteral("\r\nконец");
    TextBox box(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.resize(305, 369);
    box.setText(text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    QVERIFY2(box.document()->blockCount() > 10, "the line is laid out whole");
    // The seam before the fifth part, as a position in Text().
    const QTextBlock part = box.document()->findBlockByNumber(4);
    box.setTextCursor(QTextCursor(part));
    const qsizetype seam = box.selectionStartInText();
    QVERIFY(seam > 0 && seam < line.size());
    box.selectInText(seam + step, 0);
    QString result;
    if (key == Qt::Key_Backspace) {
        QTest::keyClick(&box, Qt::Key_Backspace);
        result = text.left(seam - 1) + text.mid(seam);
    } else if (key == Qt::Key_Delete) {
        QTest::keyClick(&box, Qt::Key_Delete);
        result = text.left(seam) + text.mid(seam + 1);
    } else if (key) {
        QTest::keyClick(&box, Qt::Key(key));
        result = text.left(seam + step) + expected + text.mid(seam + step);
    } else {
        auto *mime = new QMimeData;
        mime->setText(typed);
        QApplication::clipboard()->setMimeData(mime);
        box.paste();
        result = text.left(seam + step) + expected + text.mid(seam + step);
    }
    QCOMPARE(box.Text(), result);
    QCOMPARE(inPieces(box), result);
    while (box.document()->isUndoAvailable())
        box.document()->undo();
    QCOMPARE(box.Text(), text);
    while (box.document()->isRedoAvailable())
        box.document()->redo();
    QCOMPARE(box.Text(), result);
}

QTEST_MAIN(tst_textboxlong)
#include "tst_textboxlong.moc"

void tst_textboxlong::aLineIsSplitOnlyPastABlocksLength_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("blocksBefore");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("blocks");
    // 64 lines make a block: the long line starts a block of its own, in the first piece or in
    // one converted on another thread.
    const QString alone;
    const QString behindLines = QStringLiteral("a\r\n").repeated(64 * 2000);
    for (const auto &[name, before, blocksBefore] :
         {std::tuple{"", alone, 0}, std::tuple{" behind many lines", behindLines, 2000}}) {
        QTest::addRow("a block's length%s", name) << before << blocksBefore << 2048 << 1;
        QTest::addRow("one more%s", name) << before << blocksBefore << 2049 << 2;
        QTest::addRow("two blocks' length%s", name) << before << blocksBefore << 4096 << 2;
        QTest::addRow("one more than two%s", name) << before << blocksBefore << 4097 << 3;
    }
}

// A line is split only where it is longer than a block, wherever its break stands.
void tst_textboxlong::aLineIsSplitOnlyPastABlocksLength()
{
    QFETCH(QString, before);
    QFETCH(int, blocksBefore);
    QFETCH(int, length);
    QFETCH(int, blocks);
    const QString text = before + QString(length, u'x') + QStringLiteral("\r\nend");
    TextBox box(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    box.setText(text);
    QCOMPARE(box.document()->blockCount(), blocksBefore + blocks);
    QCOMPARE(box.Text(), text);
}
