#pragma once

#include <QString>

namespace store {

// A file name as the system keeps it, so that the name made is the name found again.
QString nameAsKept(QString name);

} // namespace store
