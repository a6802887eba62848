#pragma once

#include "Files.h"

#include <QString>
#include <QStringList>

#include <functional>

// The diary's rules: one day file per day in the archive (DiaryFolders), named by day number and
// date, the newest entry first; the notepad's note beside the archive.
namespace store {

// The day number with leading zeros to three digits.
QString dayNumberText(qint64 number);
// Number, ". ", and the date; characters no file name can hold become "-".
QString dayFileName(qint64 number, const QString &dateText);

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool isPlainFileName(const QString &name);

struct Target
{
    QString name;
    bool exists = false; // the user already wrote today
};

// The day file a new entry goes into, given the count of day files and today's date.
Target chooseTarget(const QString &folder, qint64 count, const QString &dateText);

// The entry as it stands in a day file, in front of what the file already held.
QString entryText(const QString &header, const QString &text, const QString &oldContent);

// Every save of a day file or the note holds the diary's lock (a hidden file in date/notes) from
// reading the file to putting the new one in place, so two copies of the program on one diary
// take turns and never write over what the other just wrote.

// Puts the entry in front of what the day file holds at this moment (nothing, if it is not
// there yet). When the file is there but cannot be read, nothing is written.
SaveResult
addEntry(const QString &folder, const QString &dayFile, const QString &header, const QString &text);

// What a screen shows of the file it loaded: whether the file was there, and its text with every
// line break written CR LF (crLfBreaks()), as a text box gives it back. After a save, the file's
// bytes instead (saved), and what they show is the text; or, after a save written as it was
// encoded, only their size and digest (writtenSize at least 0), and the file is shown while it
// holds those bytes.
struct Shown
{
    bool present = false;
    QString text;
    QByteArray saved = {};
    qint64 writtenSize = -1;
    size_t writtenDigest = 0;
};

// A text handed over a piece at a time, in order, to take: a long day then never stands whole in
// one more string.
using TextPieces = std::function<void(const std::function<void(QStringView piece)> &take)>;

// Asked when the file changed or went away since the screen loaded it; only true writes.
using Overwrite = std::function<bool(const QString &path, bool gone)>;

struct Rewrite
{
    bool ok = false;
    bool kept = false; // the file had changed, and the answer was to keep it
    Failure failure;
};

// Replaces the whole text of a day file (a plain name inside the folder) or of the note with
// text, and on success makes shown what the file now holds. A text equal to shown.text is the
// text as loaded: the file's bytes are written back as they are, whatever its line breaks.
Rewrite rewriteDayFile(const QString &folder,
                       const QString &dayFile,
                       const QString &text,
                       Shown &shown,
                       const Overwrite &overwrite);
// The same for a text in pieces: the rewrite encodes them as they come.
Rewrite rewriteDayFile(const QString &folder,
                       const QString &dayFile,
                       const TextPieces &text,
                       Shown &shown,
                       const Overwrite &overwrite);
Rewrite
saveNote(const QString &noteFile, const QString &text, Shown &shown, const Overwrite &overwrite);

// For tests only: the moments two copies of the program can meet.
namespace seams {
// Under the lock, after a save read the file and before it puts the new one in place.
extern std::function<void()> betweenReadAndPlace;
// When a save finds the lock taken and begins to wait for it.
extern std::function<void()> waitingForLock;
} // namespace seams

} // namespace store
