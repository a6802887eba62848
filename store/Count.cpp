/*
 * Counts a folder's day files once checkFolder() has accepted the folder.
 */
#include "Count.h"
#include "Count_p.h"

namespace store {

Count countFiles(const QString &folder)
{
    Count result;
    const Listing bound = checkFolder(folder);
    if (!bound.ok) {
        result.failure = bound.failure;
        return result;
    }
    const auto [files, failure] = countVisibleFiles(folder);
    result.failure = failure;
    result.ok = failure.isEmpty();
    // A partial count is not handed out: on failure files is 0.
    result.files = result.ok ? files : 0;
    return result;
}

} // namespace store
