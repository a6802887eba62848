#include "Count_p.h"

#include "Diary.h"

namespace store {

std::pair<qint64, Failure> countVisibleFiles(const QString &folder)
{
    const Listing listing = listFiles(folder);
    return {listing.names.size(), listing.failure};
}

} // namespace store
