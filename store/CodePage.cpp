#include "CodePage.h"

#include <QList>
#include <QSet>

namespace store {

QString unencodableCharacters(const QString &text)
{
    // The whole text converts in the common case; only a text that does not pays for the search.
    if (fitsCodePage(text))
        return {};
    QString found;
    QSet<char32_t> seen;
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (seen.contains(cp))
            continue;
        seen.insert(cp);
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        if (!fitsCodePage(one))
            found += one;
    }
    return found;
}

} // namespace store
