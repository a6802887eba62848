#pragma once

#include <QString>

// What saves killed midway leave behind: a staged copy of the file beside it, under a hidden name
// that only the program's writer gives (".lumidary-saving.", the file's name, six letters or
// digits), on Windows a hidden staging folder of such a name holding it.
namespace store {

struct Swept
{
    bool held = false; // the diary's lock was not to be had (another copy held it): nothing swept
    int removed = 0;   // staging files and folders
    qint64 bytes = 0;
};

// Removes the program's own leftovers from date/notes and its archive: regular files only, by
// their exact names, never through a link. Every save into those folders stages its file while
// it holds the diary's lock, so whatever is staged there while the sweep holds it was abandoned,
// whatever its age or the clock says; while another copy holds the lock, nothing is swept (the
// next start sweeps).
Swept sweepLeftovers(const QString &appPath);

} // namespace store
