#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of every text file: Windows-1251, whatever the system's own is.
namespace store {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Whether Windows-1251 holds every character of text, by the system's own converter.
bool fitsCodePage(QStringView text);

// Characters of text that Windows-1251 cannot hold, each once, in order of appearance.
QString unencodableCharacters(const QString &text);

} // namespace store
