#include "Platform.h"
#include "Platform_p.h"

#include <QDesktopServices>
#include <QFont>
#include <QMessageBox>

#include <ctime>

namespace platform {

struct tm localNow()
{
    const std::time_t now = std::time(nullptr);
    // Only the user-interface thread asks for the time, so the shared result is safe here.
    return *std::localtime(&now);
}

void shellOpen(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

HWND GetDesktopWindow()
{
    // No owner window is needed to hand a page to the desktop; the value only has to exist.
    static int desktop = 0;
    return &desktop;
}

// %x and %X are the locale's date and time formats: D_FMT and T_FMT of LC_TIME.
QString formatSystemDate(const struct tm &time)
{
    return strftimeWith("%x", time);
}

QString formatSystemTime(const struct tm &time)
{
    return strftimeWith("%X", time);
}

void setBoxFont(QMessageBox &box)
{
    box.setFont(QFont(QStringLiteral("Sans Serif"), 9));
}

} // namespace platform
