/*
 * Turns a text into the bytes of its file and back, on top of readFile() and writeFile(). save()
 * appends a CR LF, encodes, checks the size and only then writes; load() reads, decodes and takes
 * one CR LF off again. A text that cannot be encoded or is too large is refused before writeFile()
 * is reached, so the old file stays.
 */
#include "Files.h"

#include "CodePage.h"

#include <QDir>

namespace store {

namespace seams {
std::function<int(const QString &path)> removing;
} // namespace seams

namespace {

const QLatin1String crLf("\r\n");

} // namespace

Failure failureAt(const QString &path, Failure::Kind kind, int error)
{
    Failure failure;
    failure.kind = kind;
    failure.path = QDir::toNativeSeparators(path);
    failure.error = error;
    return failure;
}

Failure tooLargeToSave(const QString &path, qint64 size)
{
    // Exactly maxFileSize still passes, as readFile() refuses only larger files.
    if (size <= maxFileSize)
        return {};
    return failureAt(path, Failure::TooLarge);
}

QString fileText(const QByteArray &bytes)
{
    QString text = decode(bytes);
    // One break only: "a\r\n\r\n" gives "a\r\n", so a break the text itself ended with survives.
    if (text.endsWith(crLf))
        text.chop(2);
    return text;
}

LoadResult load(const QString &path)
{
    LoadResult result;
    ReadResult read = readFile(path);
    if (!read.ok) {
        result.failure = read.failure;
        return result;
    }
    result.text = fileText(read.bytes);
    result.ok = true;
    return result;
}

Encoded encodeForSave(const QString &path, const QString &text)
{
    Encoded result;
    result.text = text;
    result.ok = encodeFitting(text, result.bytes);
    if (result.ok)
        return result;
    // Some keyboards and pastes give й as и with a combining breve: the code page has only й.
    result.text = composedForCodePage(text);
    result.ok = encodeFitting(result.text, result.bytes);
    if (result.ok)
        return result;
    result.bytes.clear();
    result.failure = failureAt(path, Failure::Unencodable);
    // Taken from the composed text, so a letter that composing mended is not named.
    result.failure.unencodable = unencodableCharacters(result.text);
    result.failure.existed = probe(path).state != Presence::Absent;
    return result;
}

SaveResult save(const QString &path, const QString &text)
{
    SaveResult refused;
    const Encoded encoded = encodeForSave(path, text + crLf);
    refused.failure = encoded.ok ? tooLargeToSave(path, encoded.bytes.size()) : encoded.failure;
    if (!refused.failure.isEmpty()) {
        // failureAt() leaves existed true, so the disk is asked; a probe that failed counts as
        // there.
        refused.failure.existed = probe(path).state != Presence::Absent;
        return refused;
    }
    return writeFile(path, encoded.bytes);
}

QString crLfBreaks(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    const QChar *in = text.constData();
    const QChar *const end = in + text.size();
    const QChar *run = in;
    for (; in != end; ++in) {
        if (*in != u'\r' && *in != u'\n')
            continue;
        out.append(run, in - run);
        out += crLf;
        // A CR LF pair is one break: "a\r\nb\rc" becomes "a\r\nb\r\nc", with no empty line after
        // a.
        if (*in == u'\r' && in + 1 != end && in[1] == u'\n')
            ++in;
        run = in + 1;
    }
    out.append(run, end - run);
    return out;
}

} // namespace store
