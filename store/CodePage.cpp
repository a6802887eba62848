#include "CodePage.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace store {

namespace {

const char codePage[] = "windows-1251";

} // namespace

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(codePage);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(codePage);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

QString unencodableCharacters(const QString &text)
{
    // The whole text round-trips in the common case; only a mismatch pays for the search.
    if (decode(encode(text)) == text)
        return {};
    QString found;
    QSet<char32_t> seen;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (seen.contains(cp))
            continue;
        seen.insert(cp);
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        if (decode(encode(one)) != one)
            found += one;
    }
    return found;
}

} // namespace store
