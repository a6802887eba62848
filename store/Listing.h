#pragma once

#include "Files.h"

#include <QString>
#include <QStringList>
#include <QStringView>

// The diary's table of contents: the files of a folder, in the order the reader shows them.
namespace store {

struct Listing
{
    bool ok = false;
    QStringList names;
    Failure failure;
};

// Every file of the folder except hidden (leading full stop) and system files, in the listed
// order (sortListed()).
Listing listFiles(const QString &folder);
// Whether the folder is there to be listed: what listFiles() would say, without the names.
Listing checkFolder(const QString &folder);

// The listed order: as text without regard to case, each run of digits by its value, so that day
// file 1000 follows 999; names equal so (01 and 1) in the plain name order.
int compareListed(QStringView a, QStringView b);
void sortListed(QStringList &names);

} // namespace store
