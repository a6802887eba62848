#include "Leftovers.h"
#include "Leftovers_p.h"

#include "DiaryFolders.h"
#include "DiaryLock.h"

namespace store {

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
