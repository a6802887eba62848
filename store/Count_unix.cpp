/*
 * Adds one per file visited, keeping no names; after a failure the count may be partial.
 */
#include "Count_p.h"

namespace store {

std::pair<qint64, Failure> countVisibleFiles(const QString &folder)
{
    qint64 files = 0;
    const Failure failure = forEachVisibleFile(folder, [&files](QByteArrayView, bool) { ++files; });
    return {files, failure};
}

} // namespace store
