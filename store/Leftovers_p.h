#pragma once

#include "Leftovers.h"

namespace store {

// Removes the staged files of killed saves from one folder, the system's own way; notesFolder
// tells date/notes (where only the note is saved) from the archive.
void sweepFolder(const QString &folder, bool notesFolder, Swept &swept);

} // namespace store
