#include "Count.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <memory>

#ifdef Q_OS_LINUX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace store {

namespace {

#ifdef Q_OS_LINUX
// The listing's own rules: no hidden name, only a regular file behind its links, and no name
// that is not UTF-8 (Qt could not open it again).
bool isCounted(int folder, unsigned char type, const char *name, QStringDecoder &utf8)
{
    if (name[0] == '.')
        return false;
    struct stat info;
    switch (type) {
    case DT_REG:
        break;
    case DT_LNK:
    case DT_UNKNOWN:
        if (fstatat(folder, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            return false;
        break;
    default:
        return false;
    }
    for (const char *c = name; *c; ++c) {
        if (uchar(*c) >= 0x80) {
            [[maybe_unused]] const QString decoded = utf8.decode(QByteArrayView(name));
            const bool valid = !utf8.hasError();
            utf8.resetState();
            return valid;
        }
    }
    return true;
}
#endif

} // namespace

Count countFiles(const QString &folder)
{
    Count result;
    const Listing bound = checkFolder(folder);
    if (!bound.ok) {
        result.failure = bound.failure;
        return result;
    }
#if defined(Q_OS_LINUX)
    // The entries straight from the kernel in large batches: a count needs no more than that, and
    // readdir() hands them over a few at a time.
    const int dir
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        result.failure = failureAt(folder, Failure::SystemError, errno);
        return result;
    }
    constexpr size_t batch = 256 * 1024;
    const std::unique_ptr<char[]> entries(new char[batch]);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    for (;;) {
        const ssize_t got = getdents64(dir, entries.get(), batch);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries.get() + at);
            at += entry->d_reclen;
            if (isCounted(dir, entry->d_type, entry->d_name, utf8))
                ++result.files;
        }
    }
    ::close(dir);
    result.ok = true;
#else
    const Listing listing = listFiles(folder);
    result.ok = listing.ok;
    result.files = listing.names.size();
    result.failure = listing.failure;
#endif
    return result;
}

} // namespace store
