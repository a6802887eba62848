#pragma once

#include <QString>

namespace store {

// The folder that holds the running program file, without a trailing separator, as a path the
// files can be reached by; empty when the system does not say. A folder whose name the system's
// encoding cannot spell (Windows-1251 bytes on a UTF-8 system) is reached through the program's
// own handle on it, so any folder name works.
QString programFolder();

// The folder's name as text, for what is written down elsewhere (a desktop entry); empty when
// its name cannot be spelt as text or the folder is not known.
QString programFolderName();

} // namespace store
