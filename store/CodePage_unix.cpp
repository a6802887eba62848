/*
 * Converts to and from Windows-1251 through Qt's converters, a new one for each call.
 */
#include "CodePage.h"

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
    // encode() gives a lazy result; the return type turns it into bytes while encoder still lives.
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(codePage);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

} // namespace store
