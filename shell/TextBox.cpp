#include "TextBox.h"

#include "Controls.h"
#include "TextConversion.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTextOption>
#include <private/qtextdocument_p.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LUMIDARY_SSE2
#endif

namespace shell {

namespace {

// The property of a block's format that says the block goes on with the line of the block before
// it. The document keeps a block's format through every edit and its undoing (a user state it
// does not); a merged block keeps the first one's, and a block the user breaks off gets none.
constexpr int goesOnWithLine = QTextFormat::UserProperty + 1;

bool goesOn(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(goesOnWithLine);
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

TextBox::TextBox(QWidget *parent, const QString &name, ScrollBar scrollBar)
    : QPlainTextEdit(parent)
{
    setObjectName(name);
    setTag(this, QString());
    setVerticalScrollBarPolicy(scrollBar == VerticalScrollBar ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab goes on to the next control, as in every box of the screens; tabs in a text stay.
    setTabChangesFocus(true);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_given.reset(); });
}

QList<int> TextBox::splitsInLines() const
{
    QList<int> splits;
    if (!m_splitLines)
        return splits;
    for (QTextBlock block = document()->begin().next(); block.isValid(); block = block.next()) {
        if (goesOn(block))
            splits.append(block.position() - 1);
    }
    return splits;
}

// Where the next CR, LF, line or paragraph separator stands in line from from, or its end: eight
// units at a time, where SSE2 is.
static qsizetype nextBreakOrCr(QStringView line, qsizetype from)
{
    const char16_t *const in = line.utf16();
    const qsizetype size = line.size();
    qsizetype at = from;
#ifdef LUMIDARY_SSE2
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    const __m128i separators = _mm_set1_epi16(short(QChar::LineSeparator));
    const __m128i lastBit = _mm_set1_epi16(short(0xfffe));
    for (; size - at >= 8; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
        const int found = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf)),
                         _mm_cmpeq_epi16(_mm_and_si128(units, lastBit), separators)));
        if (found != 0)
            return at + qCountTrailingZeroBits(uint(found)) / 2;
    }
#endif
    for (; at < size; ++at) {
        const char16_t c = in[at];
        if (c == u'\r' || c == u'\n' || (c & 0xfffe) == QChar::LineSeparator)
            return at;
    }
    return size;
}

// Writes a block of the document as Text() gives it: every kind of line break as CR LF, a CR
// before one not at all; last: no block follows, so a CR at its end stays. The runs between them
// are copied whole.
static QChar *writeBlock(QStringView line, bool last, QChar *out)
{
    const QChar *const in = line.data();
    const qsizetype size = line.size();
    for (qsizetype from = 0;;) {
        const qsizetype at = nextBreakOrCr(line, from);
        std::memcpy(static_cast<void *>(out), in + from, size_t(at - from) * sizeof(QChar));
        out += at - from;
        if (at == size)
            return out;
        if (isBreak(in[at])) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (at + 1 == size ? last : !isBreak(in[at + 1])) {
            *out++ = in[at];
        }
        from = at + 1;
    }
}

QString TextBox::Text() const
{
    if (m_firstText)
        return *m_firstText;
    // Until the document changes, the text it was given is its text: a long day then goes on to
    // the editor, or is saved unedited, without being written out again.
    if (m_given)
        return *m_given;
    // toPlainText() would turn no-break spaces into spaces and so change a text saved unedited.
    // Read block by block, which stay small and in the cache: toRawText() would make one more
    // copy of a long day.
    QString text(qsizetype(document()->characterCount()) * 2, Qt::Uninitialized);
    QChar *out = text.data();
    forEachBlock([&out](QStringView line, bool last, bool lineGoesOn) {
        out = writeBlock(line, last, out);
        if (!last && !lineGoesOn) {
            *out++ = u'\r';
            *out++ = u'\n';
        }
    });
    text.truncate(out - text.constData());
    return text;
}

void TextBox::textPieces(const std::function<void(QStringView)> &take) const
{
    if (m_firstText) {
        take(*m_firstText);
        return;
    }
    if (m_given) {
        take(*m_given);
        return;
    }
    // One buffer goes round, in the cache, instead of a whole second text.
    QString piece;
    qsizetype used = 0;
    forEachBlock([&](QStringView line, bool last, bool lineGoesOn) {
        const qsizetype room = 2 * line.size() + 2;
        if (used > 0 && used + room > piece.size()) {
            take(QStringView(piece).first(used));
            used = 0;
        }
        if (piece.size() < room)
            piece = QString(std::max(room, 2 * pieceCharacters), Qt::Uninitialized);
        QChar *out = writeBlock(line, last, piece.data() + used);
        if (!last && !lineGoesOn) {
            *out++ = u'\r';
            *out++ = u'\n';
        }
        used = out - piece.constData();
    });
    if (used > 0)
        take(QStringView(piece).first(used));
}

void TextBox::forEachBlock(const std::function<void(QStringView, bool, bool)> &found) const
{
    for (QTextBlock block = document()->begin(); block.isValid();) {
        const QTextBlock next = block.next();
        found(block.text(), !next.isValid(), m_splitLines && goesOn(next));
        block = next;
    }
}

// Whether a text holds a character the document would start a block at, other than LF.
static bool holdsOtherBlockBreaks(QStringView text)
{
    const char16_t *const in = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
#ifdef LUMIDARY_SSE2
    const __m128i paragraph = _mm_set1_epi16(short(QChar::ParagraphSeparator));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lastBit = _mm_set1_epi16(short(0xfffe));
    const __m128i frames = _mm_set1_epi16(short(0xfdd0));
    __m128i found = _mm_setzero_si128();
    for (; size - at >= 8; at += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at));
        found = _mm_or_si128(found,
                             _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, paragraph),
                                                       _mm_cmpeq_epi16(units, cr)),
                                          _mm_cmpeq_epi16(_mm_and_si128(units, lastBit), frames)));
    }
    if (_mm_movemask_epi8(found) != 0)
        return true;
#endif
    for (; at < size; ++at) {
        const char16_t c = in[at];
        if (c == QChar::ParagraphSeparator || c == u'\r' || (c & 0xfffe) == 0xfdd0)
            return true;
    }
    return false;
}

// Puts a piece of converted text in at the cursor, which stands at the document's end, within an
// edit. QTextCursor::insertText looks at every character for the breaks that start a block, about
// half the time of a long day's showing; in a piece the converter made, that is LF alone, found
// by Qt's vectorised search, and every run between is one fragment.
static void appendPiece(QTextCursor &end, const QString &piece)
{
    if (holdsOtherBlockBreaks(piece)) {
        end.insertText(piece);
        return;
    }
    QTextDocumentPrivate *const document = QTextDocumentPrivate::get(end.document());
    QTextFormatCollection *const formats = document->formatCollection();
    // The formats insertText() would give.
    QTextCharFormat charFormat = end.charFormat();
    charFormat.clearProperty(QTextFormat::ObjectType);
    const int character = formats->indexForFormat(charFormat);
    const int block = formats->indexForFormat(end.blockFormat());
    const QStringView text(piece);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype at = text.indexOf(u'\n', from);
        if (at < 0)
            at = text.size();
        if (at > from)
            document->insert(
                end.position(), QString::fromRawData(text.data() + from, at - from), character);
        if (at < text.size())
            document->insertBlock(end.position(), block, character);
        from = at + 1;
    }
}

void TextBox::setText(const QString &crLfText)
{
    // A text document pays for every block it holds, so only every 64th line break starts a
    // block and the others are line separators within one: a day file of ten megabytes then
    // shows in a tenth of the time. Text() reads both as line breaks, so the text is the same.
    // A block that has grown long ends at the next line break, and a line longer than that is
    // split; such a line would otherwise be laid out whole before any of it shows. The document
    // takes the converted text a piece at a time, so that no whole second copy of a long day is
    // made; a long text is converted on another thread meanwhile.
    m_firstText.reset();
    m_given.reset();
    std::optional<QTextCursor> end;
    const bool undo = document()->isUndoRedoEnabled();
    bool first = true;
    qsizetype taken = 0;
    const Conversion conversion = convertForDocument(crLfText, true, [&](const QString &piece) {
        if (first) {
            first = false;
            if (piece.size() <= 1) {
                setPlainText(piece);
                return;
            }
            // Only the first character is the fresh text, so the box's cursor stands before all
            // the rest; and the first block is laid out once, as it is drawn, not also now. Nobody
            // hears of the text until it is all in.
            const QSignalBlocker quiet(this);
            setPlainText(piece.first(1));
            taken = 1;
        }
        if (!end) {
            end.emplace(document());
            end->movePosition(QTextCursor::End);
            // The rest goes in as a part of the same fresh text, and not as an edit.
            document()->setUndoRedoEnabled(false);
            end->beginEditBlock();
        }
        appendPiece(*end, std::exchange(taken, 0) > 0 ? piece.mid(1) : piece);
    });
    m_splitLines = !conversion.splits.isEmpty();
    if (m_splitLines) {
        if (!end) {
            end.emplace(document());
            document()->setUndoRedoEnabled(false);
            end->beginEditBlock();
        }
        QTextBlockFormat goesOnFormat;
        goesOnFormat.setProperty(goesOnWithLine, true);
        // A line's parts at once: a format set block by block costs the document a pass each.
        // Within the edit, the marker's place is not laid out, nor the document before its end.
        QTextCursor marker(document());
        for (const auto &[first, last] : std::as_const(conversion.splits)) {
            marker.setPosition(int(first));
            marker.setPosition(int(last), QTextCursor::KeepAnchor);
            marker.setBlockFormat(goesOnFormat);
        }
    }
    if (end) {
        // The first block's glyphs are kept once it is laid out: the cursor drawn in the first
        // frame would otherwise shape its line again.
        document()->firstBlock().layout()->setCacheEnabled(true);
        end->endEditBlock();
        document()->setUndoRedoEnabled(undo);
        document()->setModified(false);
    }
    if (conversion.asGiven)
        m_given = crLfText;
}

void TextBox::setFirstText(const QString &crLfText)
{
    // Waiting only while Text() would give back just this text once it is in the document.
    if (isVisible() || crLfText.size() > pieceCharacters
        || !convertForDocument(crLfText, true, [](const QString &) {}).asGiven) {
        setText(crLfText);
        return;
    }
    if (!document()->isEmpty())
        setText(QString());
    m_firstText = crLfText;
}

void TextBox::takeInFirstText()
{
    if (m_firstText)
        setText(QString(*m_firstText));
}

void TextBox::showEvent(QShowEvent *event)
{
    // Shown, the box has its size.
    takeInFirstText();
    QPlainTextEdit::showEvent(event);
}

void TextBox::setCentred(bool centred)
{
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    document()->setDefaultTextOption(option);
}

void TextBox::setLocked(bool locked)
{
    setReadOnly(locked);
    if (locked)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly() || !m_splitLines)
        return QPlainTextEdit::keyPressEvent(event);
    QTextCursor cursor = textCursor();
    // A break the user makes is a line break, never the seam of a split line.
    if (event->matches(QKeySequence::InsertParagraphSeparator)) {
        cursor.insertBlock(QTextBlockFormat());
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    // The seam of a split line is no character: Backspace and Delete take the one beyond it.
    const bool backspace
        = event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool remove = event->matches(QKeySequence::Delete);
    if (!cursor.hasSelection() && (backspace || remove)) {
        bool crossed = false;
        while (backspace && cursor.atBlockStart() && goesOn(cursor.block())) {
            cursor.movePosition(QTextCursor::PreviousCharacter);
            crossed = true;
        }
        while (remove && cursor.atBlockEnd() && goesOn(cursor.block().next())) {
            cursor.movePosition(QTextCursor::NextCharacter);
            crossed = true;
        }
        if (crossed) {
            if (backspace)
                cursor.deletePreviousChar();
            else
                cursor.deleteChar();
            setTextCursor(cursor);
            ensureCursorVisible();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !m_splitLines || !source->hasText())
        return QPlainTextEdit::insertFromMimeData(source);
    // Put in as the document would, but each line break a block of no split line: one taken on
    // from the block it lands in would join the pasted lines.
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    qsizetype from = 0;
    for (qsizetype at = 0;; ++at) {
        if (at < text.size() && text[at] != u'\n' && text[at] != u'\r'
            && text[at] != QChar::ParagraphSeparator)
            continue;
        cursor.insertText(text.mid(from, at - from));
        if (at == text.size())
            break;
        cursor.insertBlock(QTextBlockFormat());
        if (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n')
            ++at;
        from = at + 1;
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

// As Text() writes the document: a line break as CR LF, a CR before one not at all, and the
// separator of a split line not at all.
qsizetype TextBox::inText(int position) const
{
    const QString raw = document()->toRawText();
    const QList<int> splits = splitsInLines();
    position = std::clamp(position, 0, int(raw.size()));
    qsizetype offset = 0;
    auto split = splits.cbegin();
    for (int at = 0; at < position; ++at) {
        const QChar c = raw.at(at);
        if (split != splits.cend() && *split == at)
            ++split;
        else if (isBreak(c))
            offset += 2;
        else if (c != u'\r' || at + 1 == raw.size() || !isBreak(raw.at(at + 1)))
            ++offset;
    }
    return offset;
}

int TextBox::inDocument(qsizetype offset) const
{
    const QString raw = document()->toRawText();
    const QList<int> splits = splitsInLines();
    auto split = splits.cbegin();
    qsizetype reached = 0;
    int at = 0;
    for (; at < raw.size() && reached < offset; ++at) {
        const QChar c = raw.at(at);
        if (split != splits.cend() && *split == at)
            ++split;
        else if (isBreak(c))
            reached += 2;
        else if (c != u'\r' || at + 1 == raw.size() || !isBreak(raw.at(at + 1)))
            ++reached;
    }
    return at;
}

qsizetype TextBox::selectionStartInText() const
{
    return m_firstText ? 0 : inText(textCursor().selectionStart());
}

qsizetype TextBox::selectionEndInText() const
{
    return m_firstText ? 0 : inText(textCursor().selectionEnd());
}

void TextBox::selectInText(qsizetype start, qsizetype length)
{
    takeInFirstText();
    QTextCursor cursor(document());
    cursor.setPosition(inDocument(start));
    cursor.setPosition(inDocument(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *TextBox::createMimeDataFromSelection() const
{
    // What is copied from a split line is the line as it is, without the separators.
    const QTextCursor selection = textCursor();
    const int first = selection.selectionStart();
    const int last = selection.selectionEnd();
    const QList<int> splits = splitsInLines();
    if (std::none_of(
            splits.cbegin(), splits.cend(), [&](int at) { return at >= first && at < last; }))
        return QPlainTextEdit::createMimeDataFromSelection();
    const QString plain = selection.selection().toPlainText();
    QString kept;
    kept.reserve(plain.size());
    int from = 0;
    for (const int at : splits) {
        if (at < first || at >= last)
            continue;
        kept += QStringView(plain).mid(from, at - first - from);
        from = at - first + 1;
    }
    kept += QStringView(plain).mid(from);
    auto *mime = new QMimeData;
    mime->setText(kept);
    return mime;
}

void TextBox::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A box that takes no input is a static text to a screen reader, one that does an editable
    // text: the interface made for the box so far may be the other kind, and goes.
    if (event->type() == QEvent::EnabledChange) {
        if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(this))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

} // namespace shell
