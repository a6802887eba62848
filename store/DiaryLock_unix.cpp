#include "DiaryLock.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

template<class Call>
int retryOnInterrupt(Call call)
{
    for (;;) {
        const int result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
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

// The file goes with the lock, so date/notes holds only what the user keeps there. It is taken
// away while still locked: whoever opens it meanwhile finds it gone once it gets the lock.
void DiaryLock::release()
{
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
