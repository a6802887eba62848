#pragma once

// Stand-ins for the system calls with which the store writes a file, so that a test can kill the
// process or fail one call at a chosen step of a save, as a crash or a failing disk would. The
// definitions take the place of the C library's for the whole test program: include this in one
// file of a program only. Disarmed, every call goes straight to the C library.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace syscalls {

struct Plan
{
    const char *call = nullptr; // the call to act on, by its name
    int skip = 0;               // calls of that name to let through first
    bool kill = false;          // kill the process before the call, else fail it
    int error = 0;              // the errno of a failed call
};

inline Plan plan;
inline int stagingFd = -1; // the file a save is writing, once mkostemp made it
inline int failed = 0;     // calls failed so far

inline void killAt(const char *call, int skip = 0)
{
    plan = {call, skip, true, 0};
}

inline void failAt(const char *call, int error, int skip = 0)
{
    plan = {call, skip, false, error};
}

inline void disarm()
{
    plan = {};
}

// True when this call is to fail; errno is set then. Each plan acts once.
inline bool strikes(const char *call)
{
    if (!plan.call || std::strcmp(plan.call, call) != 0)
        return false;
    if (plan.skip-- > 0)
        return false;
    if (plan.kill)
        std::raise(SIGKILL);
    errno = plan.error;
    plan = {};
    ++failed;
    return true;
}

template<class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace syscalls

extern "C" int mkostemp(char *pattern, int flags)
{
    static const auto real = syscalls::next<int (*)(char *, int)>("mkostemp");
    if (syscalls::strikes("mkostemp"))
        return -1;
    const int fd = real(pattern, flags);
    syscalls::stagingFd = fd;
    return fd;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    static const auto real = syscalls::next<int (*)(int, uid_t, gid_t)>("fchown");
    if (fd == syscalls::stagingFd && syscalls::strikes("fchown"))
        return -1;
    return real(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    static const auto real = syscalls::next<int (*)(int, mode_t)>("fchmod");
    if (fd == syscalls::stagingFd && syscalls::strikes("fchmod"))
        return -1;
    return real(fd, mode);
}

extern "C" ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto real = syscalls::next<ssize_t (*)(int, const void *, size_t)>("write");
    if (fd == syscalls::stagingFd && syscalls::strikes("write"))
        return -1;
    return real(fd, buffer, size);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = syscalls::next<int (*)(int)>("fdatasync");
    if (fd == syscalls::stagingFd && syscalls::strikes("fdatasync"))
        return -1;
    return real(fd);
}

extern "C" int close(int fd)
{
    static const auto real = syscalls::next<int (*)(int)>("close");
    if (fd != syscalls::stagingFd)
        return real(fd);
    syscalls::stagingFd = -1;
    if (syscalls::strikes("close")) {
        const int error = errno;
        real(fd); // the descriptor is gone all the same, as after a real failed close()
        errno = error;
        return -1;
    }
    return real(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *, const char *)>("rename");
    if (syscalls::strikes("rename"))
        return -1;
    return real(from, to);
}

extern "C" int
renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags) noexcept
{
    static const auto real
        = syscalls::next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    if (syscalls::strikes("renameat2"))
        return -1;
    return real(fromDir, from, toDir, to, flags);
}

// Only the folder is synced with fsync(); the file itself is synced with fdatasync().
extern "C" int fsync(int fd)
{
    static const auto real = syscalls::next<int (*)(int)>("fsync");
    if (syscalls::strikes("fsync"))
        return -1;
    return real(fd);
}

extern "C" int unlink(const char *path) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *)>("unlink");
    if (syscalls::strikes("unlink"))
        return -1;
    return real(path);
}
