/*
 * Reads and replaces whole files through Qt's file classes. A read is bounded by maxFileSize; a
 * write goes to a temporary file that takes the target's place only on commit. Both set ok as
 * their last step, after every check has passed.
 */
#include "Files.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace store {

namespace {

Failure systemFailure(const QString &path, const QFileDevice &file)
{
    Failure failure = failureAt(path, Failure::SystemError);
    failure.reason = file.errorString();
    return failure;
}

} // namespace

bool exists(const QString &path)
{
    return QFileInfo(path).isFile();
}

ReadResult readFile(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    // A missing path passes this test, so that open() reports it with the system's own reason.
    if (info.exists() && !info.isFile()) {
        result.failure = failureAt(path, Failure::NotRegularFile);
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = systemFailure(path, file);
        return result;
    }
    if (file.size() > maxFileSize) {
        result.failure = failureAt(path, Failure::TooLarge);
        return result;
    }
    result.bytes = file.readAll();
    // readAll() has no failure result of its own: an error midway leaves a partial array, which
    // must not pass for the file.
    if (file.error() != QFileDevice::NoError) {
        result.failure = systemFailure(path, file);
        result.bytes.clear();
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult writeFile(const QString &path, const QByteArray &bytes)
{
    WriteResult result;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        result.failure = failureAt(path, Failure::NotRegularFile);
        return result;
    }
    QSaveFile file(path);
    // Unbuffered, so that a full disk fails the write itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.failure = systemFailure(path, file);
        return result;
    }
    if (file.write(bytes) != bytes.size()) {
        result.failure = systemFailure(path, file);
        file.cancelWriting();
        return result;
    }
    // Until this succeeds the target keeps its old content; returning earlier discards the
    // temporary file with the QSaveFile.
    if (!file.commit()) {
        result.failure = systemFailure(path, file);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace store
