#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of every text file: Windows-1251, whatever the system's own is.
namespace store {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Characters of text that Windows-1251 cannot hold, each once, in order of appearance.
QString unencodableCharacters(const QString &text);

} // namespace store
