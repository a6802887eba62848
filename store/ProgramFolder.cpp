/*
 * Finds the folder of the running program once and reads files from it under strict limits. The
 * lookup goes through a cached value, so every caller gets the same path, and a folder handle
 * opened on the way serves the whole run. The path may be a /proc alias rather than the real name,
 * which is why path and name are handed out separately. Reading does not depend on the lookup: it
 * takes a full path and checks the file itself before accepting its bytes.
 */
#include "ProgramFolder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace store {

namespace {

// Both are the same text in the ordinary case. When the folder is reached through a handle, path
// is set and name stays empty.
struct Found
{
    QString path;
    QString name;
};

#ifdef Q_OS_LINUX
// The program file as the system knows it, in bytes: Qt decodes it first and gives up on a name
// that is not UTF-8.
QByteArray programFileBytes()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (;;) {
        // readlink neither ends the text with a zero nor tells that it cut it, so a completely
        // filled buffer counts as cut and the call is repeated with four times the room: 256,
        // 1024, 4096, 16384, then 65536 bytes at most.
        const ssize_t length = ::readlink("/proc/self/exe", bytes.data(), size_t(bytes.size()));
        if (length < 0)
            return {};
        if (length < bytes.size())
            return bytes.left(length);
        if (bytes.size() >= 65536)
            return {};
        bytes.resize(bytes.size() * 4);
    }
}
#endif

Found findProgramFolder()
{
#ifdef Q_OS_LINUX
    const QByteArray file = programFileBytes();
    const qsizetype slash = file.lastIndexOf('/');
    if (file.startsWith('/') && slash > 0) {
        const QByteArray folder = file.left(slash);
        const QString decoded = QFile::decodeName(folder);
        // Decoding and encoding again must give the same bytes, or the decoded path would name
        // another folder or none.
        if (QFile::encodeName(decoded) == folder)
            return {decoded, decoded};
        // The handle stays open as long as the program runs, and every path below it reaches
        // the folder's files whatever the folder is called.
        const int fd = ::open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            return {QStringLiteral("/proc/self/fd/%1").arg(fd), QString()};
        return {};
    }
#endif
    const QString folder = QCoreApplication::applicationDirPath();
    return {folder, folder};
}

const Found &found()
{
    // Initialised on the first call, even with several threads asking at once, so at most one
    // folder handle is opened.
    static const Found folder = findProgramFolder();
    return folder;
}

} // namespace

QString programFolder()
{
    return found().path;
}

QString programFolderName()
{
    return found().name;
}

ReadResult readOwnFile(const QString &path, qint64 maxSize)
{
    ReadResult result;
#ifdef Q_OS_UNIX
    int fd = -1;
    do {
        // O_NONBLOCK keeps a named pipe without a writer from holding up the call; O_NOFOLLOW
        // makes a link in the last component fail with ELOOP, reported below as not a regular
        // file.
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        result.failure = failureAt(path,
                                   errno == ELOOP ? Failure::NotRegularFile : Failure::SystemError,
                                   errno == ELOOP ? 0 : errno);
        return result;
    }
    // Asked of the open descriptor, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile.
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        result.failure = failureAt(path, Failure::SystemError, errno);
    } else if (!S_ISREG(info.st_mode)) {
        result.failure = failureAt(path, Failure::NotRegularFile);
    } else if (info.st_size > maxSize) {
        result.failure = failureAt(path, Failure::TooLarge);
    } else {
        // One byte more than the bound tells a file that grew meanwhile.
        QByteArray bytes(qsizetype(maxSize) + 1, Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result.failure = failureAt(path, Failure::SystemError, errno);
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        // With maxSize 10 the buffer holds 11 bytes: 10 read are accepted, 11 mean the file is too
        // large.
        if (result.failure.isEmpty() && filled > maxSize) {
            result.failure = failureAt(path, Failure::TooLarge);
        } else if (result.failure.isEmpty()) {
            bytes.truncate(filled);
            result.bytes = std::move(bytes);
            result.ok = true;
        }
    }
    ::close(fd);
    return result;
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile()) {
        result.failure = failureAt(path, Failure::NotRegularFile);
        return result;
    }
    if (info.size() > maxSize) {
        result.failure = failureAt(path, Failure::TooLarge);
        return result;
    }
    result = readFile(path);
    // The file can grow between the size check and the read, so the bytes are counted again.
    if (result.ok && result.bytes.size() > maxSize) {
        result = {};
        result.failure = failureAt(path, Failure::TooLarge);
    }
    return result;
#endif
}

} // namespace store
