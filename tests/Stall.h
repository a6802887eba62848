#pragma once

// Stand-ins for readdir() and open() that hold the calls on one folder until the test lets them
// go, as a disk that stopped answering would (a slow network home, a dying stick). The
// definitions take the place of the C library's for the whole test program: include this in one
// file of a program only, never beside SystemCalls.h. With no folder held, every call goes
// straight to the C library.

#include <QString>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace stall {

enum Calls { Listing = 1, Opening = 2 };

inline std::mutex guard;
inline std::condition_variable letGoNow;
inline std::atomic<bool> holding{false};
inline std::string heldFolder; // as realpath() names it
inline int heldCalls = 0;
inline int waiting = 0; // calls held at this moment

// A held call waits no longer than this, and then lets every call go, so that a test of a screen
// that waits for it anyway (the fault it is there to catch) still ends soon.
constexpr std::chrono::seconds longest{10};

inline std::string realPath(const std::string &path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// Holds the calls on the folder for as long as it lives.
class Hold
{
public:
    Hold(const QString &folder, int calls)
    {
        const std::lock_guard<std::mutex> lock(guard);
        heldFolder = realPath(folder.toStdString());
        heldCalls = calls;
        holding = !heldFolder.empty();
    }
    ~Hold() { letGo(); }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    void letGo()
    {
        {
            const std::lock_guard<std::mutex> lock(guard);
            holding = false;
            heldFolder.clear();
        }
        letGoNow.notify_all();
    }
};

// Calls waiting on the held folder now.
inline int held()
{
    const std::lock_guard<std::mutex> lock(guard);
    return waiting;
}

inline void wait(int call, const std::string &folder)
{
    std::unique_lock<std::mutex> lock(guard);
    if (!holding || !(heldCalls & call) || folder != heldFolder)
        return;
    ++waiting;
    if (!letGoNow.wait_for(lock, longest, [] { return !holding.load(); })) {
        holding = false;
        letGoNow.notify_all();
    }
    --waiting;
}

inline void waitOnListing(DIR *folder)
{
    if (!holding)
        return;
    const int saved = errno;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd(folder));
    const ssize_t size = readlink(link, target, sizeof target - 1);
    if (size > 0)
        wait(Listing, std::string(target, size_t(size)));
    errno = saved;
}

inline void waitOnOpening(const char *path)
{
    if (!holding || !path)
        return;
    const int saved = errno;
    const std::string whole = path;
    const size_t slash = whole.rfind('/');
    if (slash != std::string::npos && slash > 0)
        wait(Opening, realPath(whole.substr(0, slash)));
    errno = saved;
}

template<class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

inline int openMode(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

} // namespace stall

extern "C" struct dirent *readdir(DIR *folder)
{
    static const auto real = stall::next<struct dirent *(*)(DIR *)>("readdir");
    stall::waitOnListing(folder);
    return real(folder);
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = stall::next<int (*)(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = stall::openMode(flags, arguments);
    va_end(arguments);
    stall::waitOnOpening(path);
    return real(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = stall::next<int (*)(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = stall::openMode(flags, arguments);
    va_end(arguments);
    stall::waitOnOpening(path);
    return real(path, flags, mode);
}
