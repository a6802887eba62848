/*
 * Looks at, makes, lists and removes folders with POSIX calls that act on a last link itself, not
 * on what it leads to. makeRealFolder creates first and looks only when the name is taken. Listing
 * and slot removal each open the folder once and reach its entries through that descriptor.
 */
#include "Native_unix.h"
#include "Versions_p.h"

#include <QFile>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

Entry entryAt(const QString &path, int *error)
{
    struct stat info;
    if (retryOnInterrupt([&] { return ::lstat(QFile::encodeName(path).constData(), &info); })
        != 0) {
        if (error)
            *error = errno;
        // Only ENOENT counts as absent: a file in the middle of the path gives ENOTDIR, which is
        // Failed.
        return errno == ENOENT ? Entry::Absent : Entry::Failed;
    }
    if (S_ISREG(info.st_mode))
        return Entry::File;
    return S_ISDIR(info.st_mode) ? Entry::Folder : Entry::Other;
}

Failure makeRealFolder(const QString &path, bool *made)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) == 0) {
        if (made)
            *made = true;
        // The new name is on the disk with the folder that holds it, as a save's new file is.
        const qsizetype slash = native.lastIndexOf('/');
        // For /a/b the slash is at 2 and the parent is /a; for /a it is at 0, where left() would
        // give an empty name, so the root is named.
        const QByteArray parent = slash <= 0 ? QByteArray("/") : native.left(slash);
        const int fd = retryOnInterrupt(
            [&] { return ::open(parent.constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY); });
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        return {};
    }
    // mkdir() checks and creates in one step, and a link, even a dangling one, also gives EEXIST.
    if (errno != EEXIST)
        return failureAt(path, Failure::SystemError, errno);
    return folderAlreadyThere(path);
}

void removeEmptyFolder(const QString &path)
{
    ::rmdir(QFile::encodeName(path).constData());
}

Failure listFolder(const QString &folder, QList<FolderEntry> &entries)
{
    entries.clear();
    const int fd = retryOnInterrupt([&] {
        return ::open(QFile::encodeName(folder).constData(),
                      O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    });
    // ELOOP and ENOTDIR are what O_NOFOLLOW and O_DIRECTORY answer for a link or a non-folder.
    if (fd < 0)
        return failureAt(folder,
                         errno == ELOOP || errno == ENOTDIR ? Failure::NotRegularFile
                                                            : Failure::SystemError,
                         errno);
    // On success the stream owns fd and closedir() closes it; only a failure leaves it to close
    // here, with errno saved before close() can change it.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        return failureAt(folder, Failure::SystemError, error);
    }
    int error = 0;
    for (;;) {
        // readdir() returns null both at the end and on an error; errno cleared beforehand tells
        // them apart.
        errno = 0;
        const dirent *found = ::readdir(dir);
        if (!found) {
            error = errno;
            break;
        }
        const QByteArray name(found->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry entry;
        entry.name = QFile::decodeName(name);
        struct stat info;
        if (::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.kind = Entry::Failed;
        } else {
            entry.kind = S_ISREG(info.st_mode)   ? Entry::File
                         : S_ISDIR(info.st_mode) ? Entry::Folder
                                                 : Entry::Other;
            entry.size = info.st_size;
        }
        entries.append(entry);
    }
    ::closedir(dir);
    return error != 0 ? failureAt(folder, Failure::SystemError, error) : Failure();
}

bool removeSlotFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    const int fd = retryOnInterrupt([&] {
        return ::open(native.constData(),
                      O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK);
    });
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The dot entries are folders, so the test below skips them as it does real ones. Failed
    // deletions are not counted: what stays makes rmdir() fail.
    while (const dirent *found = ::readdir(dir)) {
        struct stat info;
        if (::fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(fd, found->d_name, 0);
    }
    ::closedir(dir);
    return ::rmdir(native.constData()) == 0;
}

} // namespace store
