#include "Count.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace store {

namespace {

#ifdef Q_OS_UNIX
// The listing's own test: only a regular file behind its links is a day file. A look that failed
// otherwise than for a link that leads nowhere sets *error: the count would come out short.
bool isListedFile(int folder, const dirent *entry, int *error)
{
    struct stat info;
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN:
        if (fstatat(folder, entry->d_name, &info, 0) == 0)
            return S_ISREG(info.st_mode);
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR && errno != EACCES)
            *error = errno;
        return false;
    default:
        return false;
    }
}

bool isAscii(const char *name)
{
    for (; *name; ++name) {
        if (uchar(*name) >= 0x80)
            return false;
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
#ifdef Q_OS_UNIX
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        result.failure = failureAt(folder, Failure::SystemError, errno);
        return result;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // readdir() ends the same way at the end and on a failure; only errno tells them apart.
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = readdir(dir);
        if (!entry) {
            error = errno;
            break;
        }
        if (entry->d_name[0] == '.')
            continue;
        if (!isListedFile(dirfd(dir), entry, &error)) {
            if (error != 0)
                break;
            continue;
        }
        // Qt could not open a name that is no UTF-8 again, so the list leaves it out.
        if (!isAscii(entry->d_name)) {
            [[maybe_unused]] const QString decoded = utf8.decode(QByteArrayView(entry->d_name));
            if (utf8.hasError()) {
                utf8.resetState();
                continue;
            }
        }
        ++result.files;
    }
    if (error != 0) {
        closedir(dir);
        result.files = 0;
        result.failure = failureAt(folder, Failure::SystemError, error);
        return result;
    }
    closedir(dir);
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
