#include "Files.h"

#include "CodePage.h"

#include <QDir>

namespace store {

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

LoadResult load(const QString &path)
{
    LoadResult result;
    ReadResult read = readFile(path);
    if (!read.ok) {
        result.failure = read.failure;
        return result;
    }
    result.text = decode(read.bytes);
    if (result.text.endsWith(crLf))
        result.text.chop(2);
    result.ok = true;
    return result;
}

SaveResult save(const QString &path, const QString &text)
{
    const QString bad = unencodableCharacters(text);
    if (!bad.isEmpty()) {
        SaveResult result;
        result.failure = failureAt(path, Failure::Unencodable);
        result.failure.unencodable = bad;
        return result;
    }
    return writeFile(path, encode(text + crLf));
}

} // namespace store
