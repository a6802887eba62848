#pragma once

#include "Listing.h"

// How many day files the archive holds, without the list of their names.
namespace store {

struct Count
{
    bool ok = false;
    qint64 files = 0;
    Failure failure;
};

// listFiles(folder).names.size(), by the same rules (hidden and system names, what a link points
// to, names that are no UTF-8), and failing where it fails.
Count countFiles(const QString &folder);

} // namespace store
