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
    result.ok = true;
    result.files = visibleFiles(folder).size();
#else
    qint64 files = 0;
    result.failure = forEachVisibleFile(folder, [&files](QByteArrayView, bool) { ++files; });
    result.ok = result.failure.isEmpty();
    result.files = result.ok ? files : 0;
#endif
    return result;
}

} // namespace store
