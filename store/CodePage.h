#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code page of every text file: Windows-1251, whatever the system's own is.
namespace store {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// Whether Windows-1251 holds every character of text: some byte decodes to each.
bool fitsCodePage(QStringView text);

// The text in Windows-1251, in one pass; false when some character has no byte there, and bytes
// then hold nothing of use.
bool encodeFitting(QStringView text, QByteArray &bytes);
// The same into room for text.size() bytes at out.
bool encodeFitting(QStringView text, char *out);

// The characters the 256 bytes decode to, by byte.
const char16_t *decodingTable();

// How many of the first size bytes decode, one by one, to the units at text. The count stops at
// a byte that decodes to another unit and at a CR or an LF that is not one of a CR LF pair, and
// may stop at any CR or LF: the caller reads the line break there itself.
qsizetype decodesTo(const char *bytes, const char16_t *text, qsizetype size);

// The text with its letters composed (Unicode NFC), as normalized() would give it, normalising
// only around the characters Windows-1251 cannot hold: each character it does hold is composed
// already and takes no mark or letter before it into itself, so the text splits there.
QString composedForCodePage(const QString &text);

// Characters of text that Windows-1251 cannot hold, each once, in order of appearance.
QString unencodableCharacters(const QString &text);

} // namespace store
