#include "Files.h"
#include "Native_unix.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a link leads to, so that saving through a link replaces its target and keeps the link.
// Empty, with errno set, when a link could not be read.
QByteArray followLinks(const QByteArray &path)
{
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (retryOnInterrupt([&] { return ::lstat(at.constData(), &info); }) != 0)
            return errno == ENOENT ? at : QByteArray();
        if (!S_ISLNK(info.st_mode))
            return at;
        QByteArray target(qMax<qsizetype>(info.st_size, 255) + 1, Qt::Uninitialized);
        const ssize_t got = ::readlink(at.constData(), target.data(), size_t(target.size()));
        if (got < 0)
            return {};
        if (got == target.size()) {
            errno = ENAMETOOLONG;
            return {};
        }
        target.truncate(got);
        if (!target.startsWith('/')) {
            const qsizetype slash = at.lastIndexOf('/');
            if (slash >= 0)
                target.prepend(at.left(slash + 1));
        }
        at = target;
    }
    errno = ELOOP;
    return {};
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A hidden name beside the target that only this writer gives, so that the sweep of leftovers
// never takes a file of the user's: ".lumidary-saving.", the target's name, then six characters
// that mkostemp() or the caller fill in. It adds 24 bytes to the name; a name near the folder's
// limit is cut short, at a whole character, so that the longest names the folder holds can be
// saved as well.
QByteArray stagingPattern(const QByteArray &target)
{
    static const QByteArray prefix(".lumidary-saving.");
    const QByteArray folder = folderOf(target);
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray name = target.mid(slash + 1);
    long limit = ::pathconf(folder.constData(), _PC_NAME_MAX);
    if (limit <= 0 || limit > 4096)
        limit = 255;
    const qsizetype room = qsizetype(limit) - prefix.size() - 7;
    if (name.size() > room) {
        qsizetype cut = qMax<qsizetype>(room, 0);
        while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return (slash < 0 ? QByteArray() : target.left(slash + 1)) + prefix + name + ".XXXXXX";
}

// What fchmod() of a file of our own says on a mount that keeps no modes of its own (FAT, exFAT
// and most CIFS and NTFS mounts): every file there shows the mode the mount gives it.
bool modeCannotBeHeld(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Whether the staged file, with the mode it has, lets no one do what the replaced file's mode
// did not let them: then the save loses nothing but a mode the file system could not keep. A
// file opened wider (the settings with the password's hash read by all) is refused instead.
bool opensNoWider(int fd, mode_t old)
{
    struct stat staged;
    if (::fstat(fd, &staged) != 0)
        return false;
    return (staged.st_mode & 07777 & ~(old & 07777)) == 0;
}

// A second name for the old file, so that a plain rename over it can be taken back. Empty when
// the file system has no such names for files; a failure to make one is reported in errno.
QByteArray linkOldFile(const QByteArray &target, bool *failed)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QByteArray pattern = stagingPattern(target);
    *failed = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = pattern;
        for (qsizetype i = name.size() - 6; i < name.size(); ++i)
            name[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        if (::link(target.constData(), name.constData()) == 0)
            return name;
        if (errno == EEXIST)
            continue;
        // File systems without hard links (FAT, some network shares) save without a way back.
        *failed = errno != EPERM && errno != EMLINK && errno != ENOTSUP && errno != ENOSYS;
        return {};
    }
    *failed = true;
    return {};
}

// Only what is a regular file behind its links is a day file: a pipe would hang the reader, a
// device read without end. The entry's own type saves a stat() for nearly every name. A link
// that leads nowhere (or nowhere readable) is no day file; a look that failed otherwise sets
// *error, since leaving the name out would count the diary short.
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

// A staged file given up: it goes, and error is what the save reports.
int abandonStaged(const QByteArray &staging, int error)
{
    ::unlink(staging.constData());
    return error;
}

// The first step of a save, as QSaveFile stages: the new bytes in a fresh hidden file beside the
// target (staging holds the pattern and then the name), created exclusively, so neither a kill
// nor a planted link there can touch anything that the listing shows or that is not ours. It
// starts as its owner's alone (0600), takes a replaced file's owner and mode, and is on the disk
// when this returns 0; otherwise the errno, and nothing is left staged.
// What stage() returns besides an errno: the source gave the write up, or made too many bytes.
constexpr int givenUp = -1;
constexpr int tooLarge = -2;

int stage(QByteArray &staging, const struct stat *old, const ByteSource &source)
{
    const int fd = retryOnInterrupt([&] { return ::mkostemp(staging.data(), O_CLOEXEC); });
    if (fd < 0)
        return errno;
    const auto abandon = [&](int error) {
        ::close(fd);
        return abandonStaged(staging, error);
    };

    if (old) {
        // The replaced file's owner and group where the system allows it (root may give both, an
        // owner the group), then its mode: a change of owner clears the set-id bits.
        const bool owned = ::fchown(fd, old->st_uid, old->st_gid) == 0
                           || ::fchown(fd, uid_t(-1), old->st_gid) == 0;
        Q_UNUSED(owned)
        if (::fchmod(fd, old->st_mode & 07777) != 0) {
            const int error = errno;
            if (!modeCannotBeHeld(error) || !opensNoWider(fd, old->st_mode))
                return abandon(error);
        }
    }

    int error = 0;
    qint64 size = 0;
    const bool made = source([&](QByteArrayView piece) {
        size += piece.size();
        if (size > maxFileSize) {
            error = tooLarge;
            return false;
        }
        for (qsizetype written = 0; written < piece.size();) {
            const ssize_t put = retryOnInterrupt([&] {
                return ::write(fd, piece.data() + written, size_t(piece.size() - written));
            });
            if (put < 0) {
                error = errno;
                return false;
            }
            written += put;
        }
        return true;
    });
    if (error != 0 || !made)
        return abandon(error != 0 ? error : givenUp);
    if (::fdatasync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0)
        return abandonStaged(staging, errno);
    return 0;
}

// The old file once the staged one stands in its place: under the staged name after a swap, a
// second name linked before a plain rename, or none (a new file, a file system without links).
struct Placed
{
    bool swapped = false;
    QByteArray previous;
};

// The second step: the staged file in the target's place. Until the folder is on the disk too,
// the old file stays at hand under a second name: swapped with the staged one where the system
// can, else linked before a plain rename. Returns 0, or the errno with the staged file gone.
int putInPlace(const QByteArray &staging, const QByteArray &target, bool replacing, Placed &placed)
{
#ifdef RENAME_EXCHANGE
    if (replacing) {
        placed.swapped
            = ::renameat2(
                  AT_FDCWD, staging.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
              == 0;
        // Only a file system that cannot swap is left to the plain rename below.
        if (!placed.swapped && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return abandonStaged(staging, errno);
    }
#endif
    if (placed.swapped) {
        placed.previous = staging;
        return 0;
    }
    QByteArray kept;
    if (replacing) {
        bool failed = false;
        kept = linkOldFile(target, &failed);
        if (failed)
            return abandonStaged(staging, errno);
    }
    if (std::rename(staging.constData(), target.constData()) != 0) {
        const int error = errno;
        if (!kept.isEmpty())
            ::unlink(kept.constData());
        return abandonStaged(staging, error);
    }
    placed.previous = kept;
    return 0;
}

// The third step: the rename itself is only durable once the folder is, and the old file's
// second name then goes. Where the folder cannot be synced, what stood there before goes back,
// so that the disk shows what the failed save reports; *written tells that there was no way
// back. Returns 0, or the errno of the sync.
int makeDurableOrUndo(const QByteArray &staging,
                      const QByteArray &target,
                      bool replacing,
                      const Placed &placed,
                      bool *written)
{
    const QByteArray folderName = folderOf(target);
    const int folder = retryOnInterrupt(
        [&] { return ::open(folderName.constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY); });
    // A folder its owner may write but not read cannot be synced; that alone fails no save.
    int syncError = folder < 0 && errno != EACCES && errno != EPERM ? errno : 0;
    if (folder >= 0) {
        if (retryOnInterrupt([&] { return ::fsync(folder); }) != 0 && errno != EINVAL)
            syncError = errno;
        ::close(folder);
    }
    const QByteArray &previous = placed.previous;
    if (syncError == 0) {
        if (!previous.isEmpty())
            ::unlink(previous.constData());
        return 0;
    }
    bool back = false;
    if (!replacing) {
        back = ::unlink(target.constData()) == 0;
    } else if (!previous.isEmpty()) {
#ifdef RENAME_EXCHANGE
        // Swapped back, the new bytes go with the staged name; else the old file is renamed over
        // them.
        if (placed.swapped
            && ::renameat2(
                   AT_FDCWD, staging.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE)
                   == 0) {
            ::unlink(staging.constData());
            back = true;
        }
#endif
        back = back || std::rename(previous.constData(), target.constData()) == 0;
    }
    if (!back && !previous.isEmpty())
        ::unlink(previous.constData());
    *written = !back;
    return syncError;
}

} // namespace

Presence probe(const QString &path)
{
    Presence presence;
    struct stat info;
    if (retryOnInterrupt([&] { return ::stat(nativePath(path).constData(), &info); }) != 0) {
        if (errno != ENOENT) {
            presence.state = Presence::Failed;
            presence.error = errno;
        }
        return presence;
    }
    presence.state = Presence::Present;
    presence.regular = S_ISREG(info.st_mode);
    presence.folder = S_ISDIR(info.st_mode);
    return presence;
}

bool exists(const QString &path)
{
    const Presence presence = probe(path);
    return presence.state == Presence::Failed || presence.regular;
}

ReadResult readFile(const QString &path, const ReadOptions &options)
{
    ReadResult result;
    const int flags = options.followLinks
                          ? O_RDONLY | O_CLOEXEC | O_NONBLOCK
                          : O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;
    const int fd = retryOnInterrupt([&] { return ::open(nativePath(path).constData(), flags); });
    if (fd < 0) {
        // Opened without following, a link is what ELOOP says.
        const bool link = errno == ELOOP && !options.followLinks;
        result.failure = failureAt(
            path, link ? Failure::NotRegularFile : Failure::SystemError, link ? 0 : errno);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.failure = failureAt(path, Failure::SystemError, errno);
    } else if (!S_ISREG(st.st_mode)) {
        result.failure = failureAt(path, Failure::NotRegularFile);
    } else if (st.st_size > options.maxSize) {
        result.failure = failureAt(path, Failure::TooLarge);
    } else {
        // The size may change while reading; what read() gives up to the bound is the file. One
        // byte to spare takes the read that finds the end without growing (and copying) the
        // bytes, and one byte past the bound tells a file that grew beyond it.
        QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() > options.maxSize) {
                    result.failure = failureAt(path, Failure::TooLarge);
                    break;
                }
                bytes.resize(qMin<qsizetype>(options.maxSize + 1, bytes.size() + 65536));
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
    return writeFile(path, QList<QByteArrayView>{bytes});
}

// size: how many bytes the source makes, when known before, else -1.
static WriteResult writeBytes(const QString &path,
                              const ByteSource &source,
                              const std::function<void()> &beforePlacing,
                              qint64 size)
{
    WriteResult result;
    bool replacing = true;
    const auto fail = [&](Failure::Kind kind, int error = 0) {
        result.failure = failureAt(path, kind, error);
        result.failure.existed = replacing;
        return result;
    };

    // What stands there could not be looked at: nothing was written, whatever it is.
    const auto unseen = [&](int error) {
        fail(Failure::SystemError, error);
        result.failure.reading = true;
        return result;
    };
    const QByteArray targetName = followLinks(nativePath(path));
    if (targetName.isEmpty())
        return unseen(errno);
    struct stat old;
    // Only "no such file" makes a new one: a failed look at the file is no proof that it is not
    // there, and writing then would put the new bytes in place of the old ones unasked.
    if (retryOnInterrupt([&] { return ::lstat(targetName.constData(), &old); }) != 0) {
        if (errno != ENOENT)
            return unseen(errno);
        replacing = false;
    }
    if (replacing && !S_ISREG(old.st_mode))
        return fail(Failure::NotRegularFile);
    if (size > maxFileSize)
        return fail(Failure::TooLarge);
    if (replacing && retryOnInterrupt([&] { return ::access(targetName.constData(), W_OK); }) != 0)
        return fail(Failure::SystemError, errno);

    QByteArray staging = stagingPattern(targetName);
    if (const int error = stage(staging, replacing ? &old : nullptr, source)) {
        if (error == givenUp)
            return result;
        return error == tooLarge ? fail(Failure::TooLarge) : fail(Failure::SystemError, error);
    }
    if (beforePlacing)
        beforePlacing();
    Placed placed;
    if (const int error = putInPlace(staging, targetName, replacing, placed))
        return fail(Failure::SystemError, error);
    bool written = false;
    if (const int error = makeDurableOrUndo(staging, targetName, replacing, placed, &written)) {
        fail(Failure::SystemError, error);
        // No way back: the new bytes stand whole in the file, and the caller must know it.
        result.failure.written = written;
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult writeFile(const QString &path, const QList<QByteArrayView> &pieces)
{
    qint64 size = 0;
    for (const QByteArrayView piece : pieces)
        size += piece.size();
    return writeBytes(
        path,
        [&pieces](const auto &put) { return std::all_of(pieces.begin(), pieces.end(), put); },
        {},
        size);
}

WriteResult
writeFile(const QString &path, const ByteSource &source, const std::function<void()> &beforePlacing)
{
    return writeBytes(path, source, beforePlacing, -1);
}

Failure removeFile(const QString &path)
{
    const QByteArray native = nativePath(path);
    struct stat info;
    if (retryOnInterrupt([&] { return ::lstat(native.constData(), &info); }) != 0)
        return failureAt(path, Failure::SystemError, errno);
    if (!S_ISREG(info.st_mode))
        return failureAt(path, Failure::NotRegularFile);
    if (seams::removing) {
        if (const int error = seams::removing(path))
            return failureAt(path, Failure::SystemError, error);
    }
    // unlink() takes the name itself: a link planted there meanwhile goes, not what it leads to.
    if (::unlink(native.constData()) != 0)
        return failureAt(path, Failure::SystemError, errno);
    // The name is gone from the disk with its folder, as a save's new name is put there.
    const int folder = retryOnInterrupt(
        [&] { return ::open(folderOf(native).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY); });
    if (folder >= 0) {
        retryOnInterrupt([&] { return ::fsync(folder); });
        ::close(folder);
    }
    return {};
}

Failure forEachVisibleFile(const QString &folder,
                           const std::function<void(QByteArrayView name, bool ascii)> &found)
{
    DIR *dir = opendir(nativePath(folder).constData());
    if (!dir)
        return failureAt(folder, Failure::SystemError, errno);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    int error = 0;
    for (;;) {
        // readdir() ends the same way at the end and on a failure; only errno tells them apart.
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
        const QByteArrayView name(entry->d_name);
        const bool ascii
            = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        if (!ascii) {
            [[maybe_unused]] const QString decoded = utf8.decode(name);
            if (utf8.hasError()) {
                utf8.resetState();
                continue;
            }
        }
        found(name, ascii);
    }
    closedir(dir);
    return error != 0 ? failureAt(folder, Failure::SystemError, error) : Failure();
}

} // namespace store
