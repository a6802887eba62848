#pragma once

#include "DiaryFolders.h"
#include "Files.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Each day's versions: before a save changes a day file or the note for the first time on a day,
// the file as it was is kept in date/notes/versions/<YYYY-MM-DD>/ (a day file under its own name,
// the note as "note"). A restore keeps the state it replaces in a slot of its own, the day's
// folder if the day has none yet, else <YYYY-MM-DD>.2, .3, ..., so nothing kept is written over.
// A slot also lists in ".new" the files that were not there at its moment. Slots are only ever
// real folders: a link or a file in a slot's place is refused, never followed.
namespace store {

// How many days versions are kept (lumidary.ini, [versions] days=); 0 keeps none.
inline constexpr int defaultVersionDays = 60;
int versionDays(const QString &appPath);

// The day by the program's clock.
QDate versionDay();

// A slot's name: the day, and after the first slot of a day its number.
struct Slot
{
    QDate day;
    int number = 1;

    QString name() const;
    bool isValid() const { return day.isValid() && number >= 1; }
    bool operator<(const Slot &other) const
    {
        return day != other.day ? day < other.day : number < other.number;
    }
    bool operator==(const Slot &other) const { return day == other.day && number == other.number; }
};
// "2027-01-02" or "2027-01-02.2"; anything else is no slot (isValid() false).
Slot slotNamed(const QString &name);

// Under the diary's lock, before a save replaces a day file (the note for an empty name) whose
// current content is present and bytes: keeps it once a day. What cannot be kept is recorded
// (listVersions() gives it) and never stops the save.
void keepVersion(const DiaryFolders &diary,
                 const QString &dayFile,
                 bool present,
                 const QByteArray &bytes);

struct KeptVersion
{
    QString slot;
    QString file;
    qint64 size = 0;
};
struct MissedVersion
{
    QString slot;
    QString file;
    Failure failure;
};
struct VersionList
{
    Failure failure;             // the versions' folder could not be read
    QList<KeptVersion> kept;     // newest first
    QList<MissedVersion> missed; // newest first
    QStringList refused;         // slots that are links or files, not folders
};
// Every kept version, or those of one file.
VersionList listVersions(const DiaryFolders &diary, const QString &file = {});

// Removes the slots older than days before today, and their records of misses; nothing while
// another copy holds the diary's lock, and nothing with days 0.
int removeOldVersions(const DiaryFolders &diary, const QDate &today, int days);

// A file put back or taken away: where it lies in the diary, and the slot that says how it was.
struct RestoreStep
{
    QString file;
    QString path;
    QString from;
};
struct RestorePlan
{
    Failure failure;
    QList<RestoreStep> steps;
    QList<RestoreStep> removals; // there now, not there then: taken away
    QStringList unchanged;       // already as they were then
    // Not there then, yet they stay: without them a day file that stays would have a number
    // above the count of files, and the program would give that number to a new day again.
    QStringList staying;
};
// Each file as it was at the moment of the slot: the first slot at or after it that holds the
// file, kept or listed as not there. file empty: every file kept in the diary's versions. A file
// not there then that is there now is a removal; anything but a regular file standing there
// refuses the plan.
RestorePlan planRestore(const DiaryFolders &diary, const QString &file, const Slot &moment);

struct Restored
{
    bool ok = false;
    Failure failure;
    QStringList restored;
    QStringList removed;
    QStringList staying; // removals the numbering no longer allowed once the lock was taken
    QString undo;        // the slot that holds what the restore replaced and took away
};
// Under the diary's lock: keeps each file's current state in a slot of its own (the bytes of a
// file it takes away, so that restoring that slot brings the file back), then takes the plan's
// removals away through removeFile() and writes its versions in place through writeFile().
Restored restore(const DiaryFolders &diary, const RestorePlan &plan);

namespace seams {
// The program's clock for versions; unset, the system's local date.
extern std::function<QDate()> versionDay;
} // namespace seams

} // namespace store
