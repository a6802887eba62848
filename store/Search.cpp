/*
 * Compares texts in a folded form, within one text or across a list of files. Both sides must be
 * folded before they are compared: the file search does this itself, while the two position
 * searches expect it of their caller.
 */
#include "Search.h"

#include "Files.h"

namespace store {

namespace {

bool holdsBreak(QStringView text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

QString searchForm(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                c = QChar(char16_t(u + 0x20));
        } else if (u >= 0x410 && u <= 0x42F) { // А to Я
            // The small letters lie 0x20 above the capitals: 0x410 becomes 0x430.
            c = QChar(char16_t(u + 0x20));
        } else if (u == 0x401 || u == 0x451) { // Ё, ё
            c = QChar(char16_t(0x435));
        } else if (u < 0x430 || u > 0x44F) { // beyond а to я
            // Lowering one QChar yields one QChar, which keeps positions aligned with the original
            // text.
            c = c.toLower();
        }
    }
    return text;
}

qsizetype findFirst(QStringView text, QStringView what, qsizetype from)
{
    if (what.isEmpty() || holdsBreak(what) || from > text.size())
        return -1;
    return text.indexOf(what, from);
}

qsizetype findLast(QStringView text, QStringView what, qsizetype end)
{
    if (what.isEmpty() || holdsBreak(what) || end < what.size())
        return -1;
    // Cutting the text at end first keeps a match from reaching past it; an end beyond the text
    // means the whole text.
    return text.first(std::min(end, text.size())).lastIndexOf(what);
}

FileSearch findInFiles(const QString &folder,
                       const QStringList &names,
                       int first,
                       int count,
                       int step,
                       const QString &what,
                       const std::atomic<bool> &cancel)
{
    FileSearch result;
    const qsizetype total = names.size();
    const QString wanted = searchForm(what);
    if (total == 0 || wanted.isEmpty() || holdsBreak(wanted))
        return result;
    for (int i = 0; i < count; ++i) {
        if (cancel.load(std::memory_order_relaxed)) {
            result.cancelled = true;
            return result;
        }
        // Adding total brings a negative remainder back into range: with 5 names, first 0 and step
        // -1, the second round gives -1, then 4.
        const int index = int(((first + qsizetype(i) * step) % total + total) % total);
        const ReadResult read = readFile(folder + QLatin1Char('/') + names.at(index));
        if (!read.ok) {
            ++result.passedOver;
            continue;
        }
        if (searchForm(fileText(read.bytes)).contains(wanted)) {
            result.found = index;
            return result;
        }
    }
    return result;
}

} // namespace store
