#include "CodePage.h"

#include <QList>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace store {

namespace {

// The code page in both directions, made once from what decode() gives for each byte, so that a
// character is taken to fit exactly when it comes back from its byte.
class Table
{
public:
    Table()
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
        m_pageOf.fill(noPage);
        for (int b = 0; b < 256; ++b) {
            const char16_t c = chars.at(b).unicode();
            m_decoded[b] = c;
            if (c == QChar::ReplacementCharacter)
                continue;
            quint8 &page = m_pageOf[c >> 8];
            if (page == noPage) {
                page = quint8(m_pages.size());
                m_pages.emplace_back();
                m_pages.back().fill(-1);
            }
            m_pages[page][c & 0xFF] = qint16(b);
        }
    }

    // The byte of a character, or -1.
    int byteOf(char16_t c) const
    {
        const quint8 page = m_pageOf[c >> 8];
        return page == noPage ? -1 : m_pages[page][c & 0xFF];
    }
    const char16_t *decoded() const { return m_decoded.data(); }

private:
    static constexpr quint8 noPage = 0xFF;
    std::array<quint8, 256> m_pageOf;
    std::vector<std::array<qint16, 256>> m_pages;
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
    const Table &codePage = table();
    bytes = QByteArray(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    const char16_t *in = text.utf16();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const int b = codePage.byteOf(in[i]);
        if (b < 0)
            return false;
        out[i] = char(b);
    }
    return true;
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
