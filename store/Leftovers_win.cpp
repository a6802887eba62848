#include "Leftovers_p.h"
#include "Native_win.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

#include <windows.h>

namespace store {

namespace {

const QLatin1String stagingPrefix(".lumidary-saving.");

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

} // namespace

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

} // namespace store
