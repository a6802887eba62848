// Loaded into the program with LD_PRELOAD, this holds calls on one folder as a disk that stopped
// answering would (a slow network home, a dying stick), so a real-window test can see what the
// window does meanwhile. It acts only once armed, so the program starts and walks to the screen
// under test as usual:
//   LUMIDARY_STALL_FOLDER   the folder whose listing or files stall
//   LUMIDARY_STALL_CALLS    "readdir" (the listing), "open" (opening its files), or both
//   LUMIDARY_STALL_ARMED    a file: calls stall only while it exists
//   LUMIDARY_STALL_SECONDS  how long each stalled call waits before it goes on (15 unless set)
//   LUMIDARY_STALL_LOG      a file that gets a line "CALL PATH" as each stall begins
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>

namespace {

template<class Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

const char *setting(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : nullptr;
}

bool stallsCall(const char *call)
{
    const char *calls = setting("LUMIDARY_STALL_CALLS");
    return calls && strstr(calls, call) && setting("LUMIDARY_STALL_FOLDER");
}

std::string realFolder()
{
    char real[PATH_MAX];
    const char *folder = setting("LUMIDARY_STALL_FOLDER");
    return folder && realpath(folder, real) ? std::string(real) : std::string();
}

std::string pathOfDescriptor(int fd)
{
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t size = readlink(link, target, sizeof target - 1);
    return size > 0 ? std::string(target, size_t(size)) : std::string();
}

bool armed()
{
    const char *armedFile = setting("LUMIDARY_STALL_ARMED");
    return armedFile && access(armedFile, F_OK) == 0;
}

void stall(const char *call, const std::string &path)
{
    if (const char *log = setting("LUMIDARY_STALL_LOG")) {
        static const auto realOpen = next<int (*)(const char *, int, ...)>("open");
        const int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const std::string line = std::string(call) + ' ' + path + '\n';
            [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
            close(fd);
        }
    }
    const char *seconds = setting("LUMIDARY_STALL_SECONDS");
    timespec left = {seconds ? atol(seconds) : 15, 0};
    while (nanosleep(&left, &left) != 0) {
    }
}

// A folder being read stalls at its first readdir(): later ones are served from what that read.
std::mutex stalledGuard;
std::set<void *> stalledFolders;

// The caller reads errno after the call (readdir() ends with it on a failure): what the shim's
// own calls leave there must not reach it.
struct KeepErrno
{
    int saved = errno;
    ~KeepErrno() { errno = saved; }
};

void stallListing(const char *call, DIR *folder)
{
    const KeepErrno keep;
    if (!stallsCall("readdir") || !armed())
        return;
    const std::string path = pathOfDescriptor(dirfd(folder));
    if (path.empty() || path != realFolder())
        return;
    {
        const std::lock_guard<std::mutex> lock(stalledGuard);
        if (!stalledFolders.insert(folder).second)
            return;
    }
    stall(call, path);
}

void stallOpening(const char *call, int at, const char *path)
{
    const KeepErrno keep;
    if (!path || !stallsCall("open") || !armed())
        return;
    std::string whole = path;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        const std::string base = at != AT_FDCWD            ? pathOfDescriptor(at)
                                 : getcwd(cwd, sizeof cwd) ? std::string(cwd)
                                                           : std::string();
        whole = base + '/' + path;
    }
    const std::string folder = realFolder();
    const size_t slash = whole.rfind('/');
    if (folder.empty() || slash == std::string::npos)
        return;
    char real[PATH_MAX];
    const std::string parent = whole.substr(0, slash);
    if (parent == folder || (realpath(parent.c_str(), real) && folder == real))
        stall(call, whole);
}

int modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, int) : 0;
}

} // namespace

extern "C" struct dirent *readdir(DIR *folder)
{
    static const auto real = next<struct dirent *(*)(DIR *)>("readdir");
    stallListing("readdir", folder);
    return real(folder);
}

extern "C" struct dirent64 *readdir64(DIR *folder)
{
    static const auto real = next<struct dirent64 *(*)(DIR *)>("readdir64");
    stallListing("readdir", folder);
    return real(folder);
}

extern "C" int closedir(DIR *folder)
{
    static const auto real = next<int (*)(DIR *)>("closedir");
    {
        const std::lock_guard<std::mutex> lock(stalledGuard);
        stalledFolders.erase(folder);
    }
    return real(folder);
}

extern "C" int open(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    stallOpening("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

extern "C" int open64(const char *path, int flags, ...)
{
    static const auto real = next<int (*)(const char *, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    stallOpening("open", AT_FDCWD, path);
    return real(path, flags, mode);
}

extern "C" int openat(int at, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    stallOpening("open", at, path);
    return real(at, path, flags, mode);
}

extern "C" int openat64(int at, const char *path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char *, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const int mode = modeOf(flags, arguments);
    va_end(arguments);
    stallOpening("open", at, path);
    return real(at, path, flags, mode);
}
