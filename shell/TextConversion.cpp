#include "TextConversion.h"

#include "store/Worker.h"

#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LUMIDARY_SSE2
#endif

namespace shell {

namespace {

// A text document lays out a block as a whole, however little of it is in view, and Qt's layout
// of a line costs about half a microsecond a character: a block is kept to about this many.
constexpr qsizetype blockCharacters = 16384;
// A longer line is split into blocks of about this many, so that the block in view, or the one
// typed in, is laid out in a millisecond or so.
constexpr qsizetype lineBlockCharacters = 2048;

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
    const char16_t *const in = text.utf16();
    const qsizetype size = text.size();
    qsizetype at = 0;
#ifdef LUMIDARY_SSE2
    // Eight units at a time: this runs over every character of a long day.
    const __m128i lastBit = _mm_set1_epi16(short(0xfffe));
    const __m128i separators = _mm_set1_epi16(short(0x2028));
    const __m128i nonCharacters = _mm_set1_epi16(short(0xfdd0));
    __m128i found = _mm_setzero_si128();
    for (; size - at >= 8; at += 8) {
        const __m128i units
            = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + at)), lastBit);
        found = _mm_or_si128(found,
                             _mm_or_si128(_mm_cmpeq_epi16(units, separators),
                                          _mm_cmpeq_epi16(units, nonCharacters)));
    }
    if (_mm_movemask_epi8(found) != 0)
        return true;
#endif
    bool tail = false;
    for (; at < size; ++at) {
        const char16_t u = in[at];
        tail |= (u & 0xFFFE) == 0x2028 || (u & 0xFFFE) == 0xFDD0;
    }
    return tail;
}

// Pieces handed from the thread that converts them to the one that puts them in the document.
// The converter keeps only a few pieces ahead and fills the ones the document is done with again:
// a few pieces then go round, in memory already touched and still in the cache, instead of the
// whole text passing through fresh memory that each page of takes a fault to get.
class Pieces
{
public:
    // Paced: put() waits while the document is behind; only for a converter of its own thread.
    void setPaced(bool paced) { m_paced = paced; }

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
    bool m_paced = false;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<QString> m_pieces;
    std::vector<QString> m_spare;
    bool m_finished = false;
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
    bool lineSplit = false; // whether the line being copied has been split yet
    const auto splitOff = [&](qsizetype &start) {
        const qsizetype at = splitPoint(from, start);
        separators = separators || holdsSeparators(from.sliced(start, at - start));
        put(from.data() + start, at - start);
        endBlock();
        if (!lineSplit)
            result.splits.append({blockStart, blockStart});
        result.splits.last().second = blockStart;
        lineSplit = true;
        start = at;
    };
    const auto copy = [&](qsizetype start, qsizetype length) {
        const qsizetype end = start + length;
        while (splitLines && end - start > lineBlockCharacters)
            splitOff(start);
        separators = separators || holdsSeparators(from.sliced(start, end - start));
        put(from.data() + start, end - start);
        lineSplit = false;
    };
    // A lone CR is a line break here too: left in, the document would read it and the LF of a
    // block's start behind it as one break, and the line it ends would be lost. Where the next
    // of each stands is kept from one line to the next.
    constexpr qsizetype unsearched = -2;
    qsizetype nextLf = unsearched;
    qsizetype nextCr = unsearched;
    const auto stale = [](qsizetype next, qsizetype start) {
        return next == unsearched || (next >= 0 && next < start);
    };
    const auto nextBreak = [&](qsizetype start) {
        if (stale(nextLf, start))
            nextLf = from.indexOf(u'\n', start);
        if (stale(nextCr, start))
            nextCr = from.indexOf(u'\r', start);
        if (nextLf < 0 || nextCr < 0)
            return nextLf < 0 ? nextCr : nextLf;
        return std::min(nextLf, nextCr);
    };
    // Whether a break stands within a block's length of start: only that much is searched.
    const auto breakNear = [&](qsizetype start) {
        const qsizetype window = std::min(from.size() - start, lineBlockCharacters + 1);
        const auto near = [&](qsizetype &next, char16_t c) {
            if (stale(next, start)) {
                const qsizetype found = from.sliced(start, window).indexOf(c);
                if (found < 0)
                    return false;
                next = start + found;
            }
            return next >= 0 && next < start + window;
        };
        return near(nextLf, u'\n') || near(nextCr, u'\r');
    };
    int lines = 0;
    qsizetype start = 0;
    for (;;) {
        // A line longer than a block is split as far as it is known to go on before its end is
        // looked for: the first piece of a day that is one line then goes on at once, not after
        // a search through all of it.
        while (splitLines && from.size() - start > lineBlockCharacters && !breakNear(start))
            splitOff(start);
        const qsizetype at = nextBreak(start);
        if (at < 0)
            break;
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

Conversion convertForDocument(const QString &crLfText,
                              bool splitLines,
                              const std::function<void(const QString &piece)> &take)
{
    // A long text is converted on a thread of the pool while this one puts the pieces in. The
    // reading pool, not Qt's global one: it keeps many more threads than cores, so one is free
    // at once, where a thread of the global pool may be taken by other work and the box would
    // wait behind it. What the converter shares is held by both sides, so that none of it goes
    // while it still wakes this thread; the text is read only before the last piece comes.
    struct Shared
    {
        Pieces pieces;
        Conversion conversion;
    };
    const auto shared = std::make_shared<Shared>();
    const bool alongside = crLfText.size() > 4 * pieceCharacters;
    const auto run = [shared, text = QStringView(crLfText), splitLines, alongside] {
        shared->conversion = convert(text, splitLines, alongside, shared->pieces);
        shared->pieces.finish();
    };
    shared->pieces.setPaced(alongside);
    if (!alongside || !store::readingPool().tryStart(run)) {
        shared->pieces.setPaced(false);
        run();
    }
    while (std::optional<QString> piece = shared->pieces.next()) {
        take(*piece);
        shared->pieces.giveBack(std::move(*piece));
    }
    return shared->conversion;
}

} // namespace shell
