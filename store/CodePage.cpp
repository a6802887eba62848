#include "CodePage.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <memory>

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
    }

    // The byte of each UTF-16 unit, or -1.
    const qint16 *bytes() const { return m_bytes.get(); }
    int byteOf(char16_t c) const { return m_bytes[c]; }
    const char16_t *decoded() const { return m_decoded.data(); }

private:
    std::unique_ptr<qint16[]> m_bytes;
    std::array<char16_t, 256> m_decoded;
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
    const qint16 *const byteOf = table().bytes();
    const char16_t *const in = text.utf16();
    // -1 for a unit without a byte: its sign stays in missing.
    int missing = 0;
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const int b = byteOf[in[i]];
        missing |= b;
        out[i] = char(b);
    }
    return missing >= 0;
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
