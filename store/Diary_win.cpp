#include "Diary_p.h"

namespace store {

QString nameAsKept(QString name)
{
    // Windows drops a name's trailing dots and spaces (hu-HU "2026. 12. 24.") on every path but
    // the long form, so a file made through that form could not be opened on a shorter path.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    return name;
}

} // namespace store
