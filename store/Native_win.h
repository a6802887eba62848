#pragma once

#include <QString>

#include <string>

#include <windows.h>

// What the store's Windows files share of the system's spelling of paths and errors.
namespace store {

// The system's path for a file: absolute, with backslashes, and past MAX_PATH in the long form
// (trailing dots and spaces of the last name dropped as Windows drops them on the short form).
std::wstring nativePath(const QString &path);

// The errno that wording/ says in Russian for a system error; 0 where it has none.
int errnoOf(DWORD code);

// Calls visit(name, entry) for each entry of the folder but "." and "..".
template<class Visit>
void forEachFolderEntry(const QString &folder, Visit visit)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileExW((nativePath(folder) + L"\\*").c_str(),
                                           FindExInfoBasic,
                                           &entry,
                                           FindExSearchNameMatch,
                                           nullptr,
                                           FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(entry.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            visit(name, entry);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

} // namespace store
