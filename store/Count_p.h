#pragma once

#include "Files.h"

#include <utility>

namespace store {

// The day files of a folder that is known to be one, counted the system's own way.
std::pair<qint64, Failure> countVisibleFiles(const QString &folder);

} // namespace store
