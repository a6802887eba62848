/*
 * Looks at, makes, lists and removes folders through Win32 calls, judging what an entry is by its
 * attributes. A GetLastError() code is turned into an errno value before it goes into a Failure.
 * removeSlotFolder works from listFolder's result, so a folder refused there loses nothing.
 */
#include "Native_win.h"
#include "Versions_p.h"

#include <windows.h>

namespace store {

namespace {

// A code that leaves failure.error at 0 would say nothing, so its number goes into reason: code
// 1224 gives "1224".
Failure failureOfCode(const QString &path, DWORD code)
{
    Failure failure = failureAt(path, Failure::SystemError, errnoOf(code));
    if (failure.error == 0)
        failure.reason = QString::number(code);
    return failure;
}

Entry kindOf(DWORD attributes)
{
    // A junction, a symbolic link or any other reparse point leads elsewhere.
    if (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return Entry::Other;
    // Tested second, because a junction carries the directory attribute too and would pass for a
    // real folder.
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Entry::Folder : Entry::File;
}

} // namespace

Entry entryAt(const QString &path, int *error)
{
    const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (error)
            *error = errnoOf(code);
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Entry::Absent
                                                                            : Entry::Failed;
    }
    return kindOf(attributes);
}

Failure makeRealFolder(const QString &path, bool *made)
{
    if (CreateDirectoryW(nativePath(path).c_str(), nullptr)) {
        if (made)
            *made = true;
        return {};
    }
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS)
        return failureOfCode(path, code);
    return folderAlreadyThere(path);
}

void removeEmptyFolder(const QString &path)
{
    RemoveDirectoryW(nativePath(path).c_str());
}

Failure listFolder(const QString &folder, QList<FolderEntry> &entries)
{
    entries.clear();
    int error = 0;
    // Looked at first because the search below would go through a junction and list what it leads
    // to.
    switch (entryAt(folder, &error)) {
    case Entry::Folder:
        break;
    case Entry::Absent:
        return failureAt(folder, Failure::SystemError, ENOENT);
    case Entry::Failed:
        return failureAt(folder, Failure::SystemError, error);
    default:
        return failureAt(folder, Failure::NotRegularFile);
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileExW((nativePath(folder) + L"\\*").c_str(),
                                           FindExInfoBasic,
                                           &found,
                                           FindExSearchNameMatch,
                                           nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return failureOfCode(folder, GetLastError());
    // The search opened with the first entry already in found, so the loop takes it before asking
    // for the next.
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301.
        entries.append({name,
                        kindOf(found.dwFileAttributes),
                        qint64(found.nFileSizeHigh) << 32 | found.nFileSizeLow});
    } while (FindNextFileW(search, &found));
    // Read before FindClose(), which may change it; a normal end is ERROR_NO_MORE_FILES, other
    // codes are failures.
    const DWORD code = GetLastError();
    FindClose(search);
    return code == ERROR_NO_MORE_FILES ? Failure() : failureOfCode(folder, code);
}

bool removeSlotFolder(const QString &folder)
{
    QList<FolderEntry> entries;
    if (!listFolder(folder, entries).isEmpty())
        return false;
    for (const FolderEntry &entry : std::as_const(entries)) {
        const QString path = folder + u'/' + entry.name;
        if (entry.kind == Entry::File) {
            DeleteFileW(nativePath(path).c_str());
        } else if (entry.kind == Entry::Folder
                   && entry.name.startsWith(QLatin1String(".lumidary-saving."))) {
            QList<FolderEntry> staged;
            // Staging is emptied one level deep: a folder inside it stays, so both removals below
            // fail and the slot is kept.
            if (!listFolder(path, staged).isEmpty())
                continue;
            for (const FolderEntry &file : std::as_const(staged)) {
                if (file.kind == Entry::File)
                    DeleteFileW(nativePath(path + u'/' + file.name).c_str());
            }
            RemoveDirectoryW(nativePath(path).c_str());
        }
    }
    // The deletions above go unchecked; this call fails while anything is left, and so gives the
    // true answer.
    return RemoveDirectoryW(nativePath(folder).c_str()) != 0;
}

} // namespace store
