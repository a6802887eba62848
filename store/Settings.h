#pragma once

#include <QByteArray>
#include <QString>

// The installation's settings, in lumidary.ini beside the program file.
namespace store {

QString settingsFile(const QString &appPath);

// The raw text of key's line in [section], without surrounding quotes; a null array when the
// key is not there. No character inside the value means anything, so an address keeps its
// semicolons and commas.
QByteArray
settingValue(const QByteArray &settings, const QByteArray &section, const QByteArray &key);

QString webPageUrl(const QString &appPath);

} // namespace store
