#pragma once

#include <QString>

#include <string>

#include <windows.h>

// What the store's Windows files share of the system's spelling of paths and errors.
namespace store {

// The system's path for a file: absolute, with backslashes, and past MAX_PATH in the long form
// (trailing dots and spaces of the last name dropped as Windows drops them on the short form).
std::wstring nativePath(const QString &path);

// The errno that shell/ words for a system error; 0 where it has none.
int errnoOf(DWORD code);

} // namespace store
