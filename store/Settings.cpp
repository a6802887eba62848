/*
 * Looks up single values in the raw bytes of the settings file, line by line, with the first
 * matching key in its section winning.
 */
#include "Settings.h"

#include "Files.h"

#include <QList>

namespace store {

QString settingsFile(const QString &appPath)
{
    return appPath + QStringLiteral("/lumidary.ini");
}

QByteArray
settingValue(const QByteArray &settings, const QByteArray &section, const QByteArray &key)
{
    const QByteArray header = '[' + section + ']';
    bool inSection = false;
    // Left in place, the mark would keep a section header on the first line from being recognised.
    const qsizetype start = settings.startsWith(byteOrderMark) ? 3 : 0;
    const QList<QByteArray> lines = settings.mid(start).split('\n');
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inSection = trimmed == header;
            continue;
        }
        // The first equals sign divides the line, so "url=a?b=c" gives "a?b=c".
        const qsizetype equals = trimmed.indexOf('=');
        if (!inSection || equals <= 0 || trimmed.left(equals).trimmed() != key)
            continue;
        QByteArray value = trimmed.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // A key with nothing after it gives an empty but non-null array, which tells it from a
        // missing key.
        return value.isNull() ? QByteArray("") : value;
    }
    return {};
}

QString webPageUrl(const QString &appPath)
{
    const ReadResult read = readFile(settingsFile(appPath));
    if (!read.ok)
        return {};
    return QString::fromUtf8(settingValue(read.bytes, "web", "url"));
}

} // namespace store
