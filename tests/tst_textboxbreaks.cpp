#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Files.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace shell;

namespace {

// The lengths at which the box starts a new block or splits a long line, and those beside them.
const QList<int> longLines = {15359, 15360, 15361, 16383, 16384, 16385, 32767, 32768, 32769};

// A text of a file as the screens put it in: Windows-1251 bytes of every kind, with lines of
// every ending, many of them (a block holds 64), and lines near the lengths the box splits at.
QString randomText(quint32 seed)
{
    QRandomGenerator random(seed);
    const auto pick = [&random](int bound) { return int(random.bounded(bound)); };
    QByteArray bytes;
    const int lines = pick(4) == 0 ? pick(8) : 60 + pick(200);
    for (int line = 0; line < lines; ++line) {
        switch (pick(10)) {
        case 0: {
            // A long line, split after a space or between two letters.
            QByteArray run(longLines.at(pick(longLines.size())) + pick(3) - 1, 'x');
            for (int spaces = pick(3); spaces > 0; --spaces)
                run[pick(run.size())] = pick(2) ? ' ' : '\t';
            bytes += run;
            break;
        }
        case 1:
            for (int i = pick(40); i > 0; --i)
                bytes += char(pick(256));
            break;
        default:
            for (int i = pick(12); i > 0; --i)
                bytes += "ab\xe0\xff \t\xa0"[pick(7)];
            break;
        }
        static const char *const breaks[] = {"\r\n", "\r\n", "\n", "\r", "\r\r\n", "\r\r", "\n\r"};
        bytes += breaks[pick(7)];
    }
    return store::decode(bytes);
}

} // namespace

class tst_textboxbreaks : public QObject
{
    Q_OBJECT

private slots:
    void everyTextComesBackWithItsLineBreaks_data();
    void everyTextComesBackWithItsLineBreaks();
};

void tst_textboxbreaks::everyTextComesBackWithItsLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QString odd;
    for (int line = 0; line < 63; ++line)
        odd += QStringLiteral("line\r\n");
    QTest::newRow("a lone CR before the 64th line break") << odd + QStringLiteral("odd\r\r\nlast");
    QTest::newRow("a lone CR before the 128th line break")
        << odd + QStringLiteral("a\r\n") + odd + QStringLiteral("odd\r\r\nlast");
    QTest::newRow("lone CRs only") << QString(200, u'\r');
    QTest::newRow("CR CR LF only") << QStringLiteral("\r\r\n").repeated(200);
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    QTest::newRow("every character of the code page")
        << (store::decode(everyByte) + QStringLiteral("а\r\nб\rв\nг\r")).repeated(40);
    for (quint32 seed = 1; seed <= 300; ++seed)
        QTest::addRow("seed %u", seed) << randomText(seed);
}

// The box speaks CR LF: whatever a file held, its text comes back with each line break (a lone
// CR, a lone LF, CR LF) as CR LF and every other character as it was, locked or not, and after a
// locked box is unlocked again.
void tst_textboxbreaks::everyTextComesBackWithItsLineBreaks()
{
    QFETCH(QString, text);
    const QString expected = store::crLfBreaks(text);
    TextBox editable(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    editable.setText(text);
    QCOMPARE(editable.Text(), expected);

    // Once edited, the text is read out of the document itself, whole and in pieces.
    QTextCursor start(editable.document());
    start.insertText(QStringLiteral("x"));
    start.deletePreviousChar();
    QCOMPARE(editable.Text(), expected);
    QString pieces;
    editable.textPieces([&pieces](QStringView piece) { pieces += piece; });
    QCOMPARE(pieces, expected);

    TextBox locked(nullptr, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    locked.setLocked(true);
    locked.setText(text);
    QCOMPARE(locked.Text(), expected);
    locked.setLocked(false);
    QCOMPARE(locked.Text(), expected);
}

QTEST_MAIN(tst_textboxbreaks)
#include "tst_textboxbreaks.moc"
