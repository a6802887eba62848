#include "Leftovers.h"

#include "DiaryFolders.h"
#include "DiaryLock.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFileInfo>
#include <QList>

#include <utility>

#include "Native_win.h"

#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace store {

namespace {

const QLatin1String stagingPrefix(".lumidary-saving.");

#ifdef Q_OS_WIN

// The names writeFile() gives its staging folders: a fixed part and a number in base 36.
bool isStagingFolderName(const QString &name)
{
    if (!name.startsWith(stagingPrefix) || name.size() == stagingPrefix.size()
        || name.size() > stagingPrefix.size() + 13)
        return false;
    return std::all_of(name.cbegin() + stagingPrefix.size(), name.cend(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

// The staged file inside goes first, then the folder; a folder holding anything but plain files
// (a link, a folder) is not one the program left and stays as it is.
void sweepStagingFolder(const QString &staging, Swept &swept)
{
    bool ours = true;
    QList<std::pair<QString, qint64>> files;
    forEachFolderEntry(staging, [&](const QString &name, const WIN32_FIND_DATAW &entry) {
        const DWORD kind
            = entry.dwFileAttributes
              & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE);
        if (kind != 0)
            ours = false;
        files.append({name, qint64(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow});
    });
    if (!ours)
        return;
    for (const auto &[name, size] : std::as_const(files)) {
        if (!DeleteFileW(nativePath(staging + u'/' + name).c_str()))
            return;
        ++swept.removed;
        swept.bytes += size;
    }
    if (RemoveDirectoryW(nativePath(staging).c_str()))
        ++swept.removed;
}

void sweepFolder(const QString &folder, bool notesFolder, Swept &swept)
{
    Q_UNUSED(notesFolder)
    QStringList stagings;
    forEachFolderEntry(folder, [&](const QString &name, const WIN32_FIND_DATAW &entry) {
        const bool plainFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                 && !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        if (plainFolder && isStagingFolderName(name))
            stagings.append(folder + u'/' + name);
    });
    for (const QString &staging : std::as_const(stagings))
        sweepStagingFolder(staging, swept);
}

#else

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

#endif

} // namespace

Swept sweepLeftovers(const QString &appPath)
{
    Swept swept;
    const DiaryFolders diary(appPath);
    const QString &notes = diary.notes();
    // A save of another copy may be staging right now, its sync slowed past any age a rule could
    // name (a dying stick): the lock it holds is the only sure sign. Tried once, never waited for.
    DiaryLock lock(notes);
    if (!lock.takeIfFree()) {
        swept.held = true;
        return swept;
    }
    sweepFolder(notes, true, swept);
    sweepFolder(diary.archive(), false, swept);
    return swept;
}

} // namespace store
