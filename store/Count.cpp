#include "Count.h"

namespace store {

Count countFiles(const QString &folder)
{
    Count result;
    const Listing bound = checkFolder(folder);
    if (!bound.ok) {
        result.failure = bound.failure;
        return result;
    }
#ifdef Q_OS_WIN
    const Listing listing = listFiles(folder);
    result.ok = listing.ok;
    result.files = listing.names.size();
    result.failure = listing.failure;
#else
    qint64 files = 0;
    result.failure = forEachVisibleFile(folder, [&files](QByteArrayView, bool) { ++files; });
    result.ok = result.failure.isEmpty();
    result.files = result.ok ? files : 0;
#endif
    return result;
}

} // namespace store
