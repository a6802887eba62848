#pragma once

// Stand-ins for the system calls with which the store reads, lists and writes files, so that a
// test can kill the process or fail calls at chosen steps of a save, as a crash or a failing disk
// would. The definitions take the place of the C library's for the whole test program (and for
// Qt's calls too): include this in one file of a program only. Disarmed, every call goes straight
// to the C library.

#include "store/Worker.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

namespace syscalls {

struct Plan
{
    std::string call;     // the call to act on, by its name
    int skip = 0;         // calls of that name to let through first
    bool kill = false;    // kill the process before the call, else fail it
    int error = 0;        // the errno of a failed call
    bool anyFile = false; // else only calls on the file a save is writing count
    bool done = false;
    std::string path;    // when given, only calls on that path (or folder being read) count
    bool stop = false;   // stop the process before the call (SIGSTOP), then make it
    bool always = false; // every call of that name fails, not only one
};

// The store's worker threads make calls while the planning thread goes on: the tables below are
// taken under this lock, from any thread.
inline std::mutex guard;
inline std::vector<Plan> plans;
inline std::atomic<int> stagingFd{-1}; // the file a save is writing, once mkostemp made it
inline int failed = 0;                 // calls failed so far
inline bool recording = false;
inline std::vector<std::string> recorded;    // every call seen while recording, in order
inline std::map<DIR *, std::string> folders; // the path of each folder being read
// Only the thread that made the plans is counted, with the store's workers it started: Qt's own
// threads may open and read files meanwhile.
inline std::atomic<Qt::HANDLE> planner{store::startingThread()};

// One plan alone, on the file being written where the call takes a descriptor.
inline void killAt(const char *call, int skip = 0)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans = {{call, skip, true, 0, false, false, {}}};
}

// A call that stalls, as a sync on a dying stick does: the process stops before it until it is
// sent SIGCONT, then makes the call.
inline void stopAt(const char *call, int skip = 0)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans = {{call, skip, false, 0, false, false, {}, true}};
}

// Every call of that name fails from now on, whatever its file, as where the file system has no
// such call at all.
inline void alwaysFail(const char *call, int error)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans.push_back({call, 0, false, error, true, false, {}, false, true});
}

// Seconds the wall clock is put on (CLOCK_REALTIME alone), as when the system's clock jumps.
inline std::atomic<long> clockJump{0};

inline void failAt(const char *call, int error, int skip = 0)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans = {{call, skip, false, error, false, false, {}}};
}

// One more plan beside those already made, counting every call of that name whatever its file:
// the skip-th call (from 0) fails.
inline void alsoFail(const char *call, int error, int skip = 0)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans.push_back({call, skip, false, error, true, false, {}});
}

// The same, for the calls on one path alone (a folder, for readdir).
inline void alsoFailOn(const char *call, const std::string &path, int error, int skip = 0)
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    plans.push_back({call, skip, false, error, true, false, path});
}

inline void disarm()
{
    const std::lock_guard<std::mutex> lock(guard);
    plans.clear();
}

inline void startRecording()
{
    const std::lock_guard<std::mutex> lock(guard);
    planner = store::startingThread();
    recorded.clear();
    recording = true;
}

inline std::vector<std::string> stopRecording()
{
    const std::lock_guard<std::mutex> lock(guard);
    recording = false;
    return recorded;
}

// True when this call is to fail; errno is set then. Each plan acts once. onStaging tells
// whether the call is made on the file being written (always true for calls without a file).
inline bool strikes(const char *call, bool onStaging = true, const char *path = nullptr)
{
    if (store::startingThread() != planner.load())
        return false;
    const std::lock_guard<std::mutex> lock(guard);
    if (plans.empty() && !recording)
        return false;
    if (recording)
        recorded.emplace_back(call);
    Plan *hit = nullptr;
    for (Plan &plan : plans) {
        if (plan.done || plan.call != call || !(plan.anyFile || onStaging))
            continue;
        if (!plan.path.empty() && (!path || plan.path != path))
            continue;
        if (plan.skip-- > 0 || hit)
            continue;
        hit = &plan;
    }
    if (!hit)
        return false;
    if (hit->kill)
        std::raise(SIGKILL);
    hit->done = !hit->always;
    if (hit->stop) {
        std::raise(SIGSTOP);
        return false;
    }
    errno = hit->error;
    ++failed;
    return true;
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

// open and open64 alike: both fail as "open".
inline int openFile(int (*real)(const char *, int, ...), const char *path, int flags, int mode)
{
    if (strikes("open", false, path))
        return -1;
    return real(path, flags, mode);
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
    if (syscalls::strikes("fchown", fd == syscalls::stagingFd))
        return -1;
    return real(fd, owner, group);
}

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    static const auto real = syscalls::next<int (*)(int, mode_t)>("fchmod");
    if (syscalls::strikes("fchmod", fd == syscalls::stagingFd))
        return -1;
    return real(fd, mode);
}

extern "C" ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto real = syscalls::next<ssize_t (*)(int, const void *, size_t)>("write");
    if (syscalls::strikes("write", fd == syscalls::stagingFd))
        return -1;
    return real(fd, buffer, size);
}

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    static const auto real = syscalls::next<ssize_t (*)(int, void *, size_t)>("read");
    if (syscalls::strikes("read", false))
        return -1;
    return real(fd, buffer, size);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = syscalls::next<int (*)(int)>("fdatasync");
    if (syscalls::strikes("fdatasync", fd == syscalls::stagingFd))
        return -1;
    return real(fd);
}

extern "C" int close(int fd)
{
    static const auto real = syscalls::next<int (*)(int)>("close");
    const bool staging = fd == syscalls::stagingFd;
    if (staging)
        syscalls::stagingFd = -1;
    if (syscalls::strikes("close", staging)) {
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
    if (syscalls::strikes("rename", true, to))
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

extern "C" int link(const char *from, const char *to) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *, const char *)>("link");
    if (syscalls::strikes("link"))
        return -1;
    return real(from, to);
}

// The store syncs the folder with fsync(); the file itself is synced with fdatasync().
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
    if (syscalls::strikes("unlink", true, path))
        return -1;
    return real(path);
}

// The diary's lock holds its file with flock().
extern "C" int flock(int fd, int operation) noexcept
{
    static const auto real = syscalls::next<int (*)(int, int)>("flock");
    if (syscalls::strikes("flock", false))
        return -1;
    return real(fd, operation);
}

// The calls below only ask or open: they count whatever their file, as existence checks, reads
// and listings do.
extern "C" int access(const char *path, int mode) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *, int)>("access");
    if (syscalls::strikes("access", false, path))
        return -1;
    return real(path, mode);
}

extern "C" int stat(const char *path, struct stat *info) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *, struct stat *)>("stat");
    if (syscalls::strikes("stat", false, path))
        return -1;
    return real(path, info);
}

extern "C" int lstat(const char *path, struct stat *info) noexcept
{
    static const auto real = syscalls::next<int (*)(const char *, struct stat *)>("lstat");
    if (syscalls::strikes("lstat", false, path))
        return -1;
    return real(path, info);
}

extern "C" int fstat(int fd, struct stat *info) noexcept
{
    static const auto real = syscalls::next<int (*)(int, struct stat *)>("fstat");
    if (syscalls::strikes("fstat", false))
        return -1;
    return real(fd, info);
}

extern "C" int fstatat(int folder, const char *path, struct stat *info, int flags) noexcept
{
    static const auto real
        = syscalls::next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    if (syscalls::strikes("fstatat", false))
        return -1;
    return real(folder, path, info, flags);
}

extern "C" ssize_t readlink(const char *path, char *buffer, size_t size) noexcept
{
    static const auto real = syscalls::next<ssize_t (*)(const char *, char *, size_t)>("readlink");
    if (syscalls::strikes("readlink", false, path))
        return -1;
    return real(path, buffer, size);
}

extern "C" long pathconf(const char *path, int name) noexcept
{
    static const auto real = syscalls::next<long (*)(const char *, int)>("pathconf");
    if (syscalls::strikes("pathconf", false, path))
        return -1;
    return real(path, name);
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = syscalls::next<int (*)(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = syscalls::openMode(flags, arguments);
    va_end(arguments);
    return syscalls::openFile(real, path, flags, mode);
}

// Qt's own files (the diary's lock among them) are opened by this name.
extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = syscalls::next<int (*)(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = syscalls::openMode(flags, arguments);
    va_end(arguments);
    return syscalls::openFile(real, path, flags, mode);
}

// Qt reads the wall clock with gettimeofday(), others with clock_gettime().
extern "C" int gettimeofday(struct timeval *time, void *zone) noexcept
{
    static const auto real = syscalls::next<int (*)(struct timeval *, void *)>("gettimeofday");
    const int result = real(time, zone);
    if (result == 0)
        time->tv_sec += syscalls::clockJump.load();
    return result;
}

extern "C" int clock_gettime(clockid_t clock, struct timespec *time) noexcept
{
    static const auto real = syscalls::next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    const int result = real(clock, time);
    if (result == 0 && clock == CLOCK_REALTIME)
        time->tv_sec += syscalls::clockJump.load();
    return result;
}

extern "C" DIR *opendir(const char *path)
{
    static const auto real = syscalls::next<DIR *(*)(const char *)>("opendir");
    if (syscalls::strikes("opendir", false, path))
        return nullptr;
    DIR *folder = real(path);
    if (folder) {
        const std::lock_guard<std::mutex> lock(syscalls::guard);
        syscalls::folders[folder] = path;
    }
    return folder;
}

extern "C" int closedir(DIR *folder)
{
    static const auto real = syscalls::next<int (*)(DIR *)>("closedir");
    {
        const std::lock_guard<std::mutex> lock(syscalls::guard);
        syscalls::folders.erase(folder);
    }
    return real(folder);
}

// A failed listing: readdir() gives no entry and sets errno, as a failing getdents64 makes it.
extern "C" struct dirent *readdir(DIR *folder)
{
    static const auto real = syscalls::next<struct dirent *(*)(DIR *)>("readdir");
    std::string path;
    {
        const std::lock_guard<std::mutex> lock(syscalls::guard);
        const auto known = syscalls::folders.find(folder);
        if (known != syscalls::folders.end())
            path = known->second;
    }
    if (syscalls::strikes("readdir", false, path.empty() ? nullptr : path.c_str()))
        return nullptr;
    return real(folder);
}
