#include "Leftovers_p.h"

#include <QFile>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

const QLatin1String stagingPrefix(".lumidary-saving.");

bool isAsciiLetterOrDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The file a staging name was made for, as writeFile() forms it: ".lumidary-saving." + the name +
// "." + six letters or digits. Empty when the name is not of that form: a hidden file of the
// user's that merely ends so (".note.backup") is not the program's.
QByteArray stagedFor(const QByteArray &name)
{
    const qsizetype size = name.size();
    const qsizetype prefix = stagingPrefix.size();
    if (size < prefix + 8 || !name.startsWith(stagingPrefix.data()) || name.at(size - 7) != '.')
        return {};
    if (!std::all_of(name.cend() - 6, name.cend(), isAsciiLetterOrDigit))
        return {};
    return name.mid(prefix, size - prefix - 7);
}

// A day file's name begins with its day number, at least three digits, and ". ".
bool isDayFileName(const QByteArray &name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name.at(digits) >= '0' && name.at(digits) <= '9')
        ++digits;
    return digits >= 3 && name.mid(digits, 2) == ". ";
}

} // namespace

void sweepFolder(const QString &folder, bool notesFolder, Swept &swept)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const QByteArray target = stagedFor(name);
        if (target.isEmpty())
            continue;
        // In date/notes the program writes the note alone; in the archive a day file, new or one
        // that is there (a file of any name can be edited).
        struct stat info;
        const bool targetIsFile = ::fstatat(fd, target.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                                  && S_ISREG(info.st_mode);
        const bool ours
            = notesFolder ? target.toLower() == "note" : isDayFileName(target) || targetIsFile;
        if (!ours || ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            continue;
        if (::unlinkat(fd, name.constData(), 0) == 0) {
            ++swept.removed;
            swept.bytes += info.st_size;
        }
    }
    ::closedir(dir);
}

} // namespace store
