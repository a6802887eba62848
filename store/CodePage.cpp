#include "CodePage.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LUMIDARY_SSE2
#endif

namespace store {

namespace {

// The code page in both directions, made once from what decode() gives for each byte, so that a
// character is taken to fit exactly when it comes back from its byte. The bytes of all UTF-16
// units stand in one flat table (128 KB, of which a text touches a few lines): a character then
// costs one look-up and no branch.
class Table
{
public:
    Table()
        : m_bytes(std::make_unique<qint16[]>(1 << 16))
    {
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        QString chars = decode(all);
        if (chars.size() != 256) {
            chars = QString(256, QChar::ReplacementCharacter);
            for (int b = 0; b < 256; ++b) {
                const QString one = decode(QByteArray(1, char(b)));
                if (one.size() == 1)
                    chars[b] = one.at(0);
            }
        }
        std::fill_n(m_bytes.get(), 1 << 16, qint16(-1));
        for (int b = 0; b < 256; ++b) {
            const char16_t c = chars.at(b).unicode();
            m_decoded[b] = c;
            if (c != QChar::ReplacementCharacter)
                m_bytes[c] = qint16(b);
        }
        // Nearly every character of a Russian text is ASCII or one of the 64 letters А to я, which
        // Windows-1251 holds in order: those are converted sixteen at a time, by arithmetic, where
        // the table says so both ways.
        m_inOrder = true;
        for (int b = 0; b < 256; ++b) {
            if (b >= 0x80 && b < 0xc0)
                continue;
            const char16_t c = char16_t(b < 0x80 ? b : b + letterOffset);
            m_inOrder = m_inOrder && m_decoded[b] == c && m_bytes[c] == b;
        }
    }

    // Between U+0410 and the byte 0xC0.
    static constexpr int letterOffset = 0x410 - 0xc0;

    // The byte of each UTF-16 unit, or -1.
    const qint16 *bytes() const { return m_bytes.get(); }
    int byteOf(char16_t c) const { return m_bytes[c]; }
    const char16_t *decoded() const { return m_decoded.data(); }
    // Bytes below 0x80 are those characters, bytes from 0xC0 the letters from U+0410.
    bool inOrder() const { return m_inOrder; }

private:
    std::unique_ptr<qint16[]> m_bytes;
    std::array<char16_t, 256> m_decoded;
    bool m_inOrder = false;
};

const Table &table()
{
    static const Table made;
    return made;
}

} // namespace

bool fitsCodePage(QStringView text)
{
    const Table &codePage = table();
    for (const QChar c : text) {
        if (codePage.byteOf(c.unicode()) < 0)
            return false;
    }
    return true;
}

bool encodeFitting(QStringView text, QByteArray &bytes)
{
    bytes = QByteArray(text.size(), Qt::Uninitialized);
    return encodeFitting(text, bytes.data());
}

bool encodeFitting(QStringView text, char *out)
{
    const Table &codePage = table();
    const qint16 *const byteOf = codePage.bytes();
    const char16_t *const in = text.utf16();
    const qsizetype size = text.size();
    // -1 for a unit without a byte: its sign stays in missing.
    int missing = 0;
    qsizetype i = 0;
    const auto byTable = [&](qsizetype end) {
        for (; i < end; ++i) {
            const int b = byteOf[in[i]];
            missing |= b;
            out[i] = char(b);
        }
    };
#ifdef LUMIDARY_SSE2
    if (codePage.inOrder()) {
        const __m128i ascii = _mm_set1_epi16(0x7f);
        const __m128i letters = _mm_set1_epi16(0x3f);
        const __m128i firstLetter = _mm_set1_epi16(0x410);
        const __m128i offset = _mm_set1_epi16(Table::letterOffset);
        const __m128i zero = _mm_setzero_si128();
        // Unsigned, x <= limit is x minus limit, saturated, at 0.
        const auto inOrder = [&](__m128i units, __m128i *bytes) {
            const __m128i isAscii = _mm_cmpeq_epi16(_mm_subs_epu16(units, ascii), zero);
            const __m128i isLetter
                = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, firstLetter), letters), zero);
            *bytes = _mm_sub_epi16(units, _mm_and_si128(isLetter, offset));
            return _mm_or_si128(isAscii, isLetter);
        };
        while (size - i >= 16) {
            const auto *at = reinterpret_cast<const __m128i *>(in + i);
            __m128i low;
            __m128i high;
            const __m128i lowFits = inOrder(_mm_loadu_si128(at), &low);
            const __m128i highFits = inOrder(_mm_loadu_si128(at + 1), &high);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(low, high));
            const int aside = ~_mm_movemask_epi8(_mm_packs_epi16(lowFits, highFits)) & 0xffff;
            if (aside == 0) {
                i += 16;
                continue;
            }
            // The first unit out of order goes by the table; sixteen at a time again after it.
            i += qCountTrailingZeroBits(uint(aside));
            byTable(i + 1);
        }
    }
#endif
    byTable(size);
    return missing >= 0;
}

qsizetype decodesTo(const char *bytes, const char16_t *text, qsizetype size)
{
    const Table &codePage = table();
    const char16_t *const decoded = codePage.decoded();
    const auto *const in = reinterpret_cast<const uchar *>(bytes);
    qsizetype i = 0;
    // The units the bytes from i decode to, up to end, until one is a break or another unit.
    const auto byTable = [&](qsizetype end) {
        for (; i < end; ++i) {
            const char16_t c = decoded[in[i]];
            if (c == u'\r' || c == u'\n' || c != text[i])
                return false;
        }
        return true;
    };
#ifdef LUMIDARY_SSE2
    if (codePage.inOrder()) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i topBits = _mm_set1_epi8(char(0xc0));
        const __m128i between = _mm_set1_epi8(char(0x80));
        const __m128i offset = _mm_set1_epi16(Table::letterOffset);
        const __m128i zero = _mm_setzero_si128();
        while (size - i >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            // Bytes from 0x80 to 0xBF are left to the table, and so is a CR or an LF that is not
            // one of a CR LF pair within the sixteen bytes: a pair is its own two units.
            const int crs = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr));
            const int lfs = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf));
            const int aside
                = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(chunk, topBits), between))
                  | (crs & ~(lfs >> 1)) | (lfs & ~(crs << 1));
            const __m128i isLetter = _mm_cmpeq_epi8(_mm_and_si128(chunk, topBits), topBits);
            const __m128i low
                = _mm_add_epi16(_mm_unpacklo_epi8(chunk, zero),
                                _mm_and_si128(_mm_unpacklo_epi8(isLetter, isLetter), offset));
            const __m128i high
                = _mm_add_epi16(_mm_unpackhi_epi8(chunk, zero),
                                _mm_and_si128(_mm_unpackhi_epi8(isLetter, isLetter), offset));
            const auto *at = reinterpret_cast<const __m128i *>(text + i);
            const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(low, _mm_loadu_si128(at)),
                                                 _mm_cmpeq_epi16(high, _mm_loadu_si128(at + 1)));
            const int stop = (~_mm_movemask_epi8(same) | aside) & 0xffff;
            if (stop == 0) {
                i += 16;
                continue;
            }
            // The first byte left aside or different goes by the table, and a CR LF pair whose
            // LF differs goes back to its CR: the caller reads the pair as one line break.
            const int first = int(qCountTrailingZeroBits(uint(stop)));
            i += first > 0 && (crs >> (first - 1) & 1) ? first - 1 : first;
            if (!byTable(i + 1))
                return i;
        }
    }
#endif
    byTable(size);
    return i;
}

const char16_t *decodingTable()
{
    return table().decoded();
}

QString composedForCodePage(const QString &text)
{
    const Table &codePage = table();
    const auto fits = [&](qsizetype at) { return codePage.byteOf(text.at(at).unicode()) >= 0; };
    QString composed;
    qsizetype copied = 0;
    qsizetype lastFit = -1;
    for (qsizetype at = 0; at < text.size();) {
        if (fits(at)) {
            lastFit = at++;
            continue;
        }
        // From the letter a mark may belong to, to the next character that takes none.
        const qsizetype start = std::max(lastFit, copied);
        qsizetype end = at + 1;
        while (end < text.size() && !fits(end))
            ++end;
        if (composed.isEmpty())
            composed.reserve(text.size());
        composed += QStringView(text).sliced(copied, start - copied);
        composed += QStringView(text)
                        .sliced(start, end - start)
                        .toString()
                        .normalized(QString::NormalizationForm_C);
        copied = end;
        at = end;
    }
    if (copied == 0)
        return text;
    composed += QStringView(text).sliced(copied);
    return composed;
}

QString unencodableCharacters(const QString &text)
{
    // The whole text converts in the common case; only a text that does not pays for the search.
    if (fitsCodePage(text))
        return {};
    QString found;
    QSet<char32_t> seen;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (seen.contains(cp))
            continue;
        seen.insert(cp);
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        if (!fitsCodePage(one))
            found += one;
    }
    return found;
}

} // namespace store
