#include "DiaryLock.h"
#include "Native_unix.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// NFS without its lock service, and some FUSE and CIFS mounts, refuse flock() this way.
bool noLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP;
}

QByteArray firstLine(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readLine(256).trimmed();
}

// When a process started, in clock ticks after boot (the 22nd field of its stat line), so that
// a process that took the number of a dead one later is not taken for it. Empty where not known.
QByteArray startOf(qint64 pid)
{
    const QByteArray line = firstLine(QByteArray("/proc/" + QByteArray::number(pid) + "/stat"));
    // The name in brackets may hold spaces and brackets itself; the fields after it do not.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

QByteArray hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return QByteArrayLiteral("?");
    return QByteArray(name).replace(' ', '_');
}

QByteArray bootId()
{
    return firstLine("/proc/sys/kernel/random/boot_id");
}

// What an owner file holds: the process, when it started, the boot and the machine it runs on,
// and a number of this take alone.
QByteArray ownerToken()
{
    const qint64 pid = ::getpid();
    return QByteArray::number(pid) + ' ' + startOf(pid) + ' ' + bootId() + ' '
           + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ' ' + hostName()
           + '\n';
}

// The copy that wrote token is gone for sure: it ran on this machine, and in an earlier boot, or
// its process has ended (or its number now belongs to a later process). A copy on another
// machine, or a token that says nothing clear, holds the lock as far as anyone here can tell.
bool ownerIsGone(const QByteArray &token)
{
    const QList<QByteArray> fields = token.trimmed().split(' ');
    if (fields.size() != 5 || fields.at(4) != hostName())
        return false;
    bool number = false;
    const qint64 pid = fields.at(0).toLongLong(&number);
    if (!number || pid <= 0)
        return false;
    if (fields.at(2) != bootId())
        return true;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray start = startOf(pid);
    return !start.isEmpty() && !fields.at(1).isEmpty() && start != fields.at(1);
}

// 0 with what the file holds, or the errno; EISDIR for anything but a regular file.
int readOwner(const QByteArray &name, QByteArray &token)
{
    const int fd = retryOnInterrupt(
        [&] { return ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0)
        return errno == ELOOP ? EISDIR : errno;
    struct stat info;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        error = EISDIR;
    } else {
        char bytes[512];
        const ssize_t got = retryOnInterrupt([&] { return int(::read(fd, bytes, sizeof bytes)); });
        if (got < 0)
            error = errno;
        else
            token = QByteArray(bytes, got);
    }
    ::close(fd);
    return error;
}

bool writeToken(int fd, const QByteArray &token)
{
    const ssize_t put
        = retryOnInterrupt([&] { return int(::write(fd, token.constData(), token.size())); });
    return put == token.size();
}

// A new file of that name holding token, made only if there is none: first written aside and
// linked into place, so that no copy ever sees it empty; where the file system has no links,
// created and written in place. 0 once made, else the errno (EEXIST when one is there).
int makeOwnerFile(const QByteArray &name, const QByteArray &token, const QByteArray &aside)
{
    const int fd = retryOnInterrupt([&] {
        return ::open(
            aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd < 0)
        return errno;
    const bool written = writeToken(fd, token);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0
        && retryOnInterrupt([&] { return ::link(aside.constData(), name.constData()); }) != 0)
        error = errno;
    ::unlink(aside.constData());
    if (error != EPERM && error != ENOSYS && error != ENOTSUP && error != EOPNOTSUPP
        && error != EMLINK)
        return error;
    const int direct = retryOnInterrupt([&] {
        return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (direct < 0)
        return errno;
    error = writeToken(direct, token) ? 0 : errno;
    if (::close(direct) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

QByteArray tagOf(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha1).toHex().left(16);
}

enum class Claim { Taken, Held, Failed };

// Takes the owner file at name for token. The file of a copy that is gone is never removed by
// name, since another copy may have put its own there meanwhile: it is replaced only by the one
// copy that made the file "name.<tag of the dead token>", and only while it still holds that
// token. Tokens are never written twice, so a copy that comes by that name later finds the token
// replaced and lets it be. A copy killed while it replaced one leaves such a file, itself owned
// and taken over the same way, one name deeper.
Claim claim(const QByteArray &name, const QByteArray &token, int depth, int &error)
{
    const QByteArray aside = name + '.' + tagOf(token) + ".new";
    for (int tries = 0; tries < 16; ++tries) {
        error = makeOwnerFile(name, token, aside);
        if (error == 0)
            return Claim::Taken;
        if (error != EEXIST)
            return Claim::Failed;
        QByteArray owner;
        error = readOwner(name, owner);
        if (error == ENOENT)
            continue;
        if (error != 0) {
            if (error == EISDIR)
                error = 0;
            return Claim::Failed;
        }
        if (!ownerIsGone(owner) || depth >= 4)
            return Claim::Held;
        const QByteArray over = name + '.' + tagOf(owner);
        const Claim mine = claim(over, token, depth + 1, error);
        if (mine != Claim::Taken)
            return mine;
        QByteArray still;
        bool replaced = false;
        if (readOwner(name, still) == 0 && still == owner) {
            const int fd = retryOnInterrupt([&] {
                return ::open(
                    aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            });
            if (fd >= 0) {
                const bool written = writeToken(fd, token);
                replaced = ::close(fd) == 0 && written
                           && ::rename(aside.constData(), name.constData()) == 0;
                if (!replaced)
                    ::unlink(aside.constData());
            }
        }
        QByteArray left;
        if (readOwner(over, left) == 0 && left == token)
            ::unlink(over.constData());
        if (replaced)
            return Claim::Taken;
    }
    return Claim::Held;
}

} // namespace

// flock() rather than fcntl() locks: those belong to the process, so two saves of one process
// (or a close of any descriptor of the file) would not keep each other out.
DiaryLock::Attempt DiaryLock::tryTake(int &error)
{
    const QByteArray name = QFile::encodeName(m_file);
    // A lock file taken away by its last holder between our open and our lock is no lock at all:
    // only the file that still has the name counts, so a vanished one is opened anew.
    for (int tries = 0; tries < 16; ++tries) {
        if (m_handle < 0) {
            // Opened like every other file: never waiting (a pipe there cannot hang the save) and
            // never through a link.
            const int fd = retryOnInterrupt([&] {
                return ::open(
                    name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            });
            if (fd < 0) {
                error = errno;
                struct stat there;
                if (::lstat(name.constData(), &there) == 0 && !S_ISREG(there.st_mode))
                    error = 0;
                return Attempt::Failed;
            }
            struct stat opened;
            if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
                error = 0;
                if (::fstat(fd, &opened) != 0)
                    error = errno;
                ::close(fd);
                return Attempt::Failed;
            }
            m_handle = fd;
        }
        const int fd = int(m_handle);
        if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
            if (errno == EWOULDBLOCK)
                return Attempt::Held;
            error = errno;
            release();
            if (noLocksHere(error))
                return tryTakeOwnerFile(error);
            return Attempt::Failed;
        }
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
            && sameFile(opened, named)) {
            m_taken = true;
            return Attempt::Taken;
        }
        release();
    }
    return Attempt::Held;
}

// Where the system keeps no locks, the lock is a file of its own beside the lock file, made only
// where there is none and holding who made it: the copy that holds it takes it away when done,
// and the file of a copy that died is taken over by the next.
DiaryLock::Attempt DiaryLock::tryTakeOwnerFile(int &error)
{
    const QByteArray name = QFile::encodeName(m_ownerFile);
    const QByteArray token = ownerToken();
    switch (claim(name, token, 0, error)) {
    case Claim::Taken:
        m_owner = token;
        return Attempt::Taken;
    case Claim::Held:
        return Attempt::Held;
    case Claim::Failed:
        break;
    }
    return Attempt::Failed;
}

// The file goes with the lock, so date/notes holds only what the user keeps there. It is taken
// away while still locked: whoever opens it meanwhile finds it gone once it gets the lock.
void DiaryLock::release()
{
    if (!m_owner.isEmpty()) {
        const QByteArray name = QFile::encodeName(m_ownerFile);
        QByteArray held;
        if (readOwner(name, held) == 0 && held == m_owner) {
            // The empty file that the try with flock() left, for no copy here can lock it.
            struct stat left;
            const QByteArray lock = QFile::encodeName(m_file);
            if (::lstat(lock.constData(), &left) == 0 && S_ISREG(left.st_mode) && left.st_size == 0)
                ::unlink(lock.constData());
            ::unlink(name.constData());
        }
        m_owner.clear();
    }
    if (m_handle < 0)
        return;
    const int fd = int(m_handle);
    m_handle = -1;
    const QByteArray name = QFile::encodeName(m_file);
    struct stat opened;
    struct stat named;
    if (m_taken && ::fstat(fd, &opened) == 0 && ::lstat(name.constData(), &named) == 0
        && sameFile(opened, named))
        ::unlink(name.constData());
    m_taken = false;
    ::close(fd);
}

} // namespace store
