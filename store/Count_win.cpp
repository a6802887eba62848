#include "Count_p.h"

namespace store {

std::pair<qint64, Failure> countVisibleFiles(const QString &folder)
{
    // The order of the names is the reader's business: a count needs none.
    return {qint64(visibleFiles(folder).size()), Failure{}};
}

} // namespace store
