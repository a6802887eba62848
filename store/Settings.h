#pragma once

#include <QString>

// The installation's settings, in lumidary.ini beside the program file.
namespace store {

QString webPageUrl(const QString &appPath);

} // namespace store
