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
// The listing's own test: only a regular file behind its links is a day file.
bool isListedFile(int folder, const dirent *entry)
{
    struct stat info;
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
    case DT_UNKNOWN:
        return fstatat(folder, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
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
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || !isListedFile(dirfd(dir), entry))
            continue;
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
