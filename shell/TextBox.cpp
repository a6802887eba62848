#include "TextBox.h"

#include "Controls.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextOption>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace shell {

namespace {

// A text document lays out a block as a whole, however little of it is in view, and Qt's layout
// of a line costs about half a microsecond a character: a block is kept to about this many.
constexpr qsizetype blockCharacters = 16384;
// A longer line is split into blocks of about this many, so that the block in view, or the one
// typed in, is laid out in a millisecond or so.
constexpr qsizetype lineBlockCharacters = 2048;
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

// Where a long line may be split: after a space, else before a character that begins one of its
// own. A block then never holds less than this.
constexpr qsizetype shortestSplit = lineBlockCharacters - 512;

qsizetype splitPoint(QStringView line, qsizetype from)
{
    const qsizetype limit = from + lineBlockCharacters;
    for (qsizetype at = limit; at > from + shortestSplit; --at) {
        if (line[at - 1] == u' ' || line[at - 1] == u'\t')
            return at;
    }
    qsizetype at = limit;
    while (at > limit - 32 && (line[at].isLowSurrogate() || line[at].isMark()))
        --at;
    return at;
}

// Whether a text holds a character the document reads as a break of its own: Text() would give
// it back as CR LF, or not at all.
bool holdsSeparators(QStringView text)
{
    bool found = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        found |= (u & 0xFFFE) == 0x2028 || (u & 0xFFFE) == 0xFDD0;
    }
    return found;
}

// Pieces handed from the thread that converts them to the one that puts them in the document.
// The converter keeps only a few pieces ahead and fills the ones the document is done with again:
// a few pieces then go round, in memory already touched and still in the cache, instead of the
// whole text passing through fresh memory that each page of takes a fault to get.
class Pieces
{
public:
    // Paced: put() waits while the document is behind; only for a converter of its own thread.
    explicit Pieces(bool paced)
        : m_paced(paced)
    {}

    void put(QString &&piece)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_paced && m_pieces.size() >= mostAhead)
                m_room.wait(lock, [this] { return m_pieces.size() <= fewestAhead; });
            m_pieces.push_back(std::move(piece));
        }
        m_ready.notify_one();
    }
    // A piece to fill, of at least the given size.
    QString room(qsizetype size)
    {
        QString piece;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_spare.empty())
                return QString(size, Qt::Uninitialized);
            piece = std::move(m_spare.back());
            m_spare.pop_back();
        }
        piece.resize(std::max(piece.size(), size));
        return piece;
    }
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_ready.notify_one();
    }
    // The next piece, or none when all have come.
    std::optional<QString> next()
    {
        std::optional<QString> piece;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return !m_pieces.empty() || m_finished; });
            if (m_pieces.empty())
                return piece;
            piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            if (m_pieces.size() != fewestAhead)
                return piece;
        }
        m_room.notify_one();
        return piece;
    }
    // A piece the document has taken, to be filled again.
    void giveBack(QString &&piece)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.size() <= mostAhead)
            m_spare.push_back(std::move(piece));
    }

private:
    // The converter, woken, has the time the document takes for the fewest pieces ahead to
    // catch up; waking it for each piece would leave the document waiting in turn.
    static constexpr std::size_t mostAhead = 8;
    static constexpr std::size_t fewestAhead = 4;
    const bool m_paced;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<QString> m_pieces;
    std::vector<QString> m_spare;
    bool m_finished = false;
};

// The document's text of a text: CR LF, lone CR and lone LF become one break each, every 64th
// of them a block's end and the others line separators, and a locked box's long lines are split.
// It comes in pieces, at least one, each ending with a block once it holds pieceCharacters.
constexpr qsizetype pieceCharacters = 65536;

struct Conversion
{
    // In the document, where the first and the last block that go on with a split line start,
    // for each such line.
    QList<std::pair<qsizetype, qsizetype>> splits;
    bool asGiven = true; // Text() gives back the very text converted
};

Conversion convert(QStringView from, bool splitLines, bool firstLineAlone, Pieces &pieces)
{
    Conversion result;
    QString piece = pieces.room(std::min(from.size(), pieceCharacters));
    qsizetype used = 0;
    qsizetype taken = 0; // characters handed on before the piece
    const auto position = [&] { return taken + used; };
    const auto put = [&](const QChar *data, qsizetype length) {
        if (used + length > piece.size())
            piece.resize(std::max(piece.size() * 2, used + length));
        if (length > 0)
            std::memcpy(
                static_cast<void *>(piece.data() + used), data, size_t(length) * sizeof(QChar));
        used += length;
    };
    const auto putChar = [&](QChar c) { put(&c, 1); };
    const auto handOn = [&] {
        piece.truncate(used);
        pieces.put(std::move(piece));
        taken += used;
        used = 0;
        // Room for the block that goes over pieceCharacters.
        piece = pieces.room(2 * pieceCharacters);
    };
    // A piece ends with a block: the block the document lays out first, as soon as it has a
    // piece, is then laid out once. Only the first piece may end with the first line instead:
    // the box lays out what it is given first twice over, and the first block once more when
    // the rest of it comes.
    qsizetype blockStart = 0;
    const auto endBlock = [&] {
        putChar(u'\n');
        blockStart = position();
        if (used >= pieceCharacters || (firstLineAlone && taken == 0))
            handOn();
    };
    // Looked for in what is copied, while it is in the cache, rather than in a pass of its own
    // once the last piece has gone.
    bool separators = false;
    const auto copy = [&](qsizetype start, qsizetype length) {
        separators = separators || holdsSeparators(from.sliced(start, length));
        bool split = false;
        while (splitLines && length > lineBlockCharacters) {
            const qsizetype at = splitPoint(from, start);
            put(from.data() + start, at - start);
            endBlock();
            if (!split)
                result.splits.append({blockStart, blockStart});
            result.splits.last().second = blockStart;
            split = true;
            length -= at - start;
            start = at;
        }
        put(from.data() + start, length);
    };
    // A lone CR is a line break here too: left in, the document would read it and the LF of a
    // block's start behind it as one break, and the line it ends would be lost.
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    const auto nextBreak = [&](qsizetype start) {
        if (nextLf >= 0 && nextLf < start)
            nextLf = from.indexOf(u'\n', start);
        if (nextCr >= 0 && nextCr < start)
            nextCr = from.indexOf(u'\r', start);
        if (nextLf < 0 || nextCr < 0)
            return nextLf < 0 ? nextCr : nextLf;
        return std::min(nextLf, nextCr);
    };
    nextLf = from.indexOf(u'\n');
    nextCr = from.indexOf(u'\r');
    int lines = 0;
    qsizetype start = 0;
    for (qsizetype at = nextBreak(0); at >= 0; at = nextBreak(start)) {
        copy(start, at - start);
        if (++lines % 64 == 0 || position() - blockStart >= blockCharacters)
            endBlock();
        else
            putChar(QChar::LineSeparator);
        if (firstLineAlone && taken == 0)
            handOn();
        const bool crLf = from[at] == u'\r' && at + 1 < from.size() && from[at + 1] == u'\n';
        result.asGiven = result.asGiven && crLf;
        start = crLf ? at + 2 : at + 1;
    }
    copy(start, from.size() - start);
    piece.truncate(used);
    pieces.put(std::move(piece));
    result.asGiven = result.asGiven && !separators;
    return result;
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

// Writes a block of the document as Text() gives it: every kind of line break as CR LF, a CR
// before one not at all; last: no block follows, so a CR at its end stays.
static QChar *writeBlock(QStringView line, bool last, QChar *out)
{
    // A block holds no paragraph separator, and nearly never a CR or an LF: then its line
    // separators are found by Qt's vectorised search and the runs between them copied whole.
    if (!line.contains(QChar(u'\r')) && !line.contains(QChar(u'\n'))) {
        const QChar lineSeparator(QChar::LineSeparator);
        qsizetype from = 0;
        for (qsizetype at = line.indexOf(lineSeparator); at >= 0;
             at = line.indexOf(lineSeparator, from)) {
            std::memcpy(static_cast<void *>(out), line.data() + from, size_t(at - from) * 2);
            out += at - from;
            *out++ = u'\r';
            *out++ = u'\n';
            from = at + 1;
        }
        std::memcpy(static_cast<void *>(out), line.data() + from, size_t(line.size() - from) * 2);
        return out + (line.size() - from);
    }
    const QChar *in = line.data();
    const QChar *const end = in + line.size();
    for (; in != end; ++in) {
        // Nearly every character is neither a break nor a CR: one test lets it through.
        if (in->unicode() > u'\r' && (in->unicode() & 0xFFFE) != 0x2028) {
            *out++ = *in;
        } else if (isBreak(*in)) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (*in != u'\r' || (in + 1 == end ? last : !isBreak(in[1]))) {
            *out++ = *in;
        }
    }
    return out;
}

QString TextBox::Text() const
{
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

void TextBox::setText(const QString &crLfText)
{
    // A text document pays for every block it holds, so only every 64th line break starts a
    // block and the others are line separators within one: a day file of ten megabytes then
    // shows in a tenth of the time. Text() reads both as line breaks, so the text is the same.
    // A block that has grown long ends at the next line break, and a locked box splits a line
    // longer than that; such a line would otherwise be laid out whole before any of it shows.
    // The document takes the converted text a piece at a time, so that no whole second copy of
    // a long day is made; a long text is converted in a thread of its own meanwhile.
    m_given.reset();
    const bool inThread = crLfText.size() > 4 * pieceCharacters;
    Pieces pieces(inThread);
    Conversion conversion;
    const auto run = [&] {
        conversion = convert(crLfText, true, inThread, pieces);
        pieces.finish();
    };
    std::thread converter;
    if (inThread)
        converter = std::thread(run);
    else
        run();
    std::optional<QTextCursor> end;
    const bool undo = document()->isUndoRedoEnabled();
    bool first = true;
    while (std::optional<QString> piece = pieces.next()) {
        if (first) {
            setPlainText(*piece);
            first = false;
            pieces.giveBack(std::move(*piece));
            continue;
        }
        if (!end) {
            end.emplace(document());
            end->movePosition(QTextCursor::End);
            // The rest goes in as a part of the same fresh text, and not as an edit.
            document()->setUndoRedoEnabled(false);
            end->beginEditBlock();
        }
        end->insertText(*piece);
        pieces.giveBack(std::move(*piece));
    }
    if (converter.joinable())
        converter.join();
    if (end) {
        end->endEditBlock();
        document()->setUndoRedoEnabled(undo);
        document()->setModified(false);
    }
    m_splitLines = !conversion.splits.isEmpty();
    if (m_splitLines) {
        // Part of the fresh text, not an edit.
        document()->setUndoRedoEnabled(false);
        QTextBlockFormat goesOnFormat;
        goesOnFormat.setProperty(goesOnWithLine, true);
        // A line's parts at once: a format set block by block costs the document a pass each.
        QTextCursor marker(document());
        for (const auto &[first, last] : std::as_const(conversion.splits)) {
            marker.setPosition(int(first));
            marker.setPosition(int(last), QTextCursor::KeepAnchor);
            marker.setBlockFormat(goesOnFormat);
        }
        document()->setUndoRedoEnabled(undo);
        document()->setModified(false);
    }
    if (conversion.asGiven)
        m_given = crLfText;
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
    return inText(textCursor().selectionStart());
}

qsizetype TextBox::selectionEndInText() const
{
    return inText(textCursor().selectionEnd());
}

void TextBox::selectInText(qsizetype start, qsizetype length)
{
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
