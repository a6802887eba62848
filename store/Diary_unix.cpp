/*
 * Gives the name back unchanged, with no trailing characters dropped.
 */
#include "Diary_p.h"

namespace store {

QString nameAsKept(QString name)
{
    return name;
}

} // namespace store
