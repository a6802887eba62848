#pragma once

#include <QByteArray>
#include <QString>

// The installation's settings, in lumidary.ini beside the program file.
namespace store {

QString settingsFile(const QString &appPath);

// The UTF-8 byte-order mark that some editors put in front of a text file.
inline constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

// The raw text of key's line in [section], without surrounding quotes; a null array when the
// key is not there. No character inside the value means anything, so an address keeps its
// semicolons and commas. A byte-order mark in front of the first line is no part of it.
QByteArray
settingValue(const QByteArray &settings, const QByteArray &section, const QByteArray &key);

QString webPageUrl(const QString &appPath);

} // namespace store
