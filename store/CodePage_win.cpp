#include "CodePage.h"

#include <windows.h>

// Windows converts Windows-1251 itself, whatever the user's own code page is; Qt's converter
// here knows only the system's code page.
namespace store {

namespace {

const UINT codePage = 1251;

// The converters take int lengths; a text is converted in pieces well below that, never
// splitting a surrogate pair.
const qsizetype piece = 1 << 24;

const wchar_t *wide(const QChar *text)
{
    return reinterpret_cast<const wchar_t *>(text);
}

// Converts text to Windows-1251; tells whether some character has no byte there (it is written
// as '?'). No best fit: "é" is not quietly written as "e".
QByteArray toCodePage(QStringView text, bool *unmappable)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype done = 0;
    qsizetype filled = 0;
    bool anyDefault = false;
    while (done < text.size()) {
        qsizetype length = qMin(piece, text.size() - done);
        if (done + length < text.size() && text.at(done + length - 1).isHighSurrogate())
            --length;
        BOOL usedDefault = FALSE;
        const int written = WideCharToMultiByte(codePage,
                                                WC_NO_BEST_FIT_CHARS,
                                                wide(text.data() + done),
                                                int(length),
                                                bytes.data() + filled,
                                                int(bytes.size() - filled),
                                                nullptr,
                                                &usedDefault);
        anyDefault = anyDefault || usedDefault || written == 0;
        filled += written;
        done += length;
    }
    bytes.truncate(filled);
    if (unmappable)
        *unmappable = anyDefault;
    return bytes;
}

} // namespace

QByteArray encode(const QString &text)
{
    return toCodePage(text, nullptr);
}

QString decode(const QByteArray &bytes)
{
    // Every byte of a single-byte code page is one UTF-16 unit.
    QString text(bytes.size(), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qsizetype length = qMin(piece, bytes.size() - done);
        MultiByteToWideChar(codePage,
                            0,
                            bytes.constData() + done,
                            int(length),
                            reinterpret_cast<wchar_t *>(text.data() + done),
                            int(length));
        done += length;
    }
    return text;
}

} // namespace store
