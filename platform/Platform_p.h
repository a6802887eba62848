#pragma once

#include <QString>

#include <ctime>

class QMessageBox;

// What the platform files share beside what the screens see.
namespace platform {

QString strftimeWith(const char *format, const struct tm &time);

// The font a message box has without a desktop theme; on Windows the system's own stays.
void setBoxFont(QMessageBox &box);

} // namespace platform
