#include "Settings.h"

#include "Store.h"

#include <QSettings>

namespace store {

QString webPageUrl(const QString &appPath)
{
    const QSettings settings(settingsFile(appPath), QSettings::IniFormat);
    return settings.value(QStringLiteral("web/url")).toString();
}

} // namespace store
