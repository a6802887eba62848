#include "Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

template<class Call>
auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// The file a link leads to, so that saving through a link replaces its target and keeps the link.
QString followLinks(const QString &path)
{
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            return at;
        at = info.symLinkTarget();
    }
    return at;
}

} // namespace

bool exists(const QString &path)
{
    struct stat st;
    return ::stat(nativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

ReadResult readFile(const QString &path)
{
    ReadResult result;
    const int fd = retryOnInterrupt(
        [&] { return ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0) {
        result.failure = failureAt(path, Failure::SystemError, errno);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.failure = failureAt(path, Failure::SystemError, errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.failure = failureAt(path, Failure::NotRegularFile);
    } else if (st.st_size > maxFileSize) {
        result.failure = failureAt(path, Failure::TooLarge);
    } else {
        // The size may change while reading; what read() gives up to the bound is the file.
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() >= maxFileSize) {
                    result.failure = failureAt(path, Failure::TooLarge);
                    break;
                }
                bytes.resize(qMin<qsizetype>(maxFileSize + 1, bytes.size() + 65536));
            }
            const ssize_t got = retryOnInterrupt(
                [&] { return ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled)); });
            if (got < 0) {
                result.failure = failureAt(path, Failure::SystemError, errno);
                break;
            }
            if (got == 0) {
                bytes.truncate(filled);
                result.bytes = std::move(bytes);
                result.ok = true;
                break;
            }
            filled += got;
        }
    }
    ::close(fd);
    return result;
}

WriteResult writeFile(const QString &path, const QByteArray &bytes)
{
    WriteResult result;
    const auto fail = [&](Failure::Kind kind, int error = 0) {
        result.failure = failureAt(path, kind, error);
        return result;
    };

    const QString target = followLinks(path);
    const QByteArray targetName = nativePath(target);
    struct stat old;
    const bool replacing = ::lstat(targetName.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return fail(Failure::NotRegularFile);
    if (replacing && ::access(targetName.constData(), W_OK) != 0)
        return fail(Failure::SystemError, errno);

    // Staged beside the target under a fresh hidden name, created exclusively, so neither a kill
    // nor a planted link there can touch anything that the listing shows or that is not ours. The
    // new file starts as its owner's alone (0600).
    const QFileInfo info(target);
    QByteArray staging
        = nativePath(info.path() + QStringLiteral("/.") + info.fileName()) + ".XXXXXX";
    const int fd = retryOnInterrupt([&] { return ::mkostemp(staging.data(), O_CLOEXEC); });
    if (fd < 0)
        return fail(Failure::SystemError, errno);
    const auto abandonStaged = [&](int error) {
        ::unlink(staging.constData());
        return fail(Failure::SystemError, error);
    };
    const auto abandon = [&](int error) {
        ::close(fd);
        return abandonStaged(error);
    };

    if (replacing) {
        // The replaced file's owner and group where the system allows it (root may give both, an
        // owner the group), then its mode: a change of owner clears the set-id bits.
        const bool owned
            = ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, uid_t(-1), old.st_gid) == 0;
        Q_UNUSED(owned)
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno);
    }

    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t put = retryOnInterrupt([&] {
            return ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        });
        if (put < 0)
            return abandon(errno);
        written += put;
    }
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0)
        return abandonStaged(errno);

    // Swapped with the old file where the system can, so the old one is still at hand until the
    // folder is on the disk too.
    bool swapped = false;
#ifdef RENAME_EXCHANGE
    if (replacing) {
        swapped
            = ::renameat2(
                  AT_FDCWD, staging.constData(), AT_FDCWD, targetName.constData(), RENAME_EXCHANGE)
              == 0;
        // Only a file system that cannot swap is left to the plain rename below.
        if (!swapped && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return abandonStaged(errno);
    }
#endif
    if (!swapped && std::rename(staging.constData(), targetName.constData()) != 0)
        return abandonStaged(errno);

    // The rename itself is only durable once the folder is. Where that fails, what stood there
    // before goes back, so that the disk shows what the failed save reports.
    const int folder
        = ::open(nativePath(info.path()).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    int syncError = 0;
    if (folder >= 0) {
        if (::fsync(folder) != 0 && errno != EINVAL)
            syncError = errno;
        ::close(folder);
    }
    if (syncError != 0) {
#ifdef RENAME_EXCHANGE
        if (swapped
            && ::renameat2(
                   AT_FDCWD, staging.constData(), AT_FDCWD, targetName.constData(), RENAME_EXCHANGE)
                   == 0)
            ::unlink(staging.constData());
#endif
        if (!replacing)
            ::unlink(targetName.constData());
        return fail(Failure::SystemError, syncError);
    }
    if (swapped)
        ::unlink(staging.constData());
    result.ok = true;
    return result;
}

} // namespace store
