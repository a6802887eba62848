/*
 * Splits a day file's text into entries and its name into number and date, and reads the whole
 * diary into a Snapshot. parseDay walks the text from front to back, with headerAt deciding where
 * an entry starts, and gives either a complete split or parsed false with no entries. readDiary
 * does no splitting: its days keep raw bytes, which the caller decodes before parseDay. Nothing
 * here takes the lock or changes a file.
 */
#include "DayFiles.h"

#include "store/Listing.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace diarytool {

namespace {

const QStringView crLf = u"\r\n";

// A header line at at: "[", a time of at most 40 characters with a digit among them and no
// bracket or line break, "]", CR LF. close is where its "]" stands.
bool headerAt(QStringView text, qsizetype at, qsizetype &close)
{
    if (at >= text.size() || text[at] != u'[')
        return false;
    bool digit = false;
    qsizetype i = at + 1;
    for (; i < text.size() && i - at <= 41; ++i) {
        const QChar c = text[i];
        if (c == u']')
            break;
        if (c == u'[' || c == u'\r' || c == u'\n')
            return false;
        digit = digit || (c >= u'0' && c <= u'9');
    }
    if (i >= text.size() || text[i] != u']' || i == at + 1 || !digit)
        return false;
    close = i;
    return text.sliced(i + 1).startsWith(crLf);
}

} // namespace

ParsedDay parseDay(QStringView text)
{
    ParsedDay day;
    qsizetype close = 0;
    if (!headerAt(text, 0, close))
        return day;
    qsizetype at = 0;
    for (;;) {
        DayEntry entry;
        entry.from = at;
        entry.time = text.sliced(at + 1, close - at - 1).toString();
        const qsizetype body = close + 3;
        qsizetype next = -1;
        qsizetype nextClose = 0;
        // A blank line and a bracket are not enough: "[note]" has no digit, so headerAt rejects it
        // and it stays in the text.
        for (qsizetype search = body; (search = text.indexOf(u"\r\n\r\n[", search)) >= 0;
             ++search) {
            if (headerAt(text, search + 4, nextClose)) {
                next = search;
                break;
            }
        }
        if (next >= 0) {
            entry.text = text.sliced(body, next - body).toString();
            // The entry ends where the next one's bracket stands, so entries adjoin without gaps.
            entry.to = next + 4;
            day.entries.append(entry);
            at = entry.to;
            close = nextClose;
            continue;
        }
        // The last entry ends with the blank line after it, and the saves' CR LF pairs follow.
        qsizetype end = text.size();
        // For "[12:30]", CR LF, "hi" and three CR LF pairs, body is 9 and end falls from 17 to 11;
        // entry.to and tail are 15, which leaves one pair to the tail. Breaks that end the entry's
        // own text are counted here as well.
        int pairs = 0;
        while (end - 2 >= body && text.sliced(end - 2, 2) == crLf) {
            end -= 2;
            ++pairs;
        }
        // Without a closing blank line the split is given up whole, entries already gathered
        // included.
        if (pairs < 2)
            return {};
        entry.text = text.sliced(body, end - body).toString();
        entry.to = end + 4;
        day.entries.append(entry);
        day.tail = entry.to;
        day.parsed = true;
        return day;
    }
}

// "12. 5 мая" gives 12 and "5 мая"; a name without leading digits, or without ". " after them,
// gives -1.
DayName splitDayName(const QString &name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9')
        ++digits;
    if (digits == 0 || !QStringView(name).sliced(digits).startsWith(u". "))
        return {};
    // A run of digits too long for qint64 fails here and counts as no day name.
    bool ok = false;
    const qint64 number = name.left(digits).toLongLong(&ok);
    if (!ok)
        return {};
    return {number, name.mid(digits + 2)};
}

// On failure snapshot may hold the days read so far, so it is of use only when the returned
// failure is empty.
store::Failure readDiary(const store::DiaryFolders &folders, Snapshot &snapshot)
{
    snapshot = {};
    const QString archive = folders.archive();
    const store::Listing listing = store::listFiles(archive);
    if (!listing.ok)
        return listing.failure;
    for (const QString &name : listing.names) {
        store::ReadResult read = store::readFile(archive + u'/' + name);
        if (!read.ok)
            return read.failure;
        snapshot.days.append({name, std::move(read.bytes)});
    }
    store::ReadResult note = store::readFile(folders.note());
    if (note.ok) {
        snapshot.hasNote = true;
        snapshot.note = std::move(note.bytes);
    } else if (!(note.failure.kind == store::Failure::SystemError
                 && note.failure.error == ENOENT)) {
        // Only "no such file" is a notepad never written.
        return note.failure;
    }
    return {};
}

// Both folders are compared in canonical form, so a symbolic link or ".." on the way to the file's
// folder is seen through. A folder that does not exist has no canonical path and counts as
// outside.
bool isInsideDiary(const store::DiaryFolders &folders, const QString &path)
{
    const QString notes = QFileInfo(folders.notes()).canonicalFilePath();
    if (notes.isEmpty())
        return false;
    // The file may not be there yet; its folder is.
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const Qt::CaseSensitivity sensitivity =
#ifdef Q_OS_WIN
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    // The slash keeps a sibling such as "notes2" from matching "notes".
    return !folder.isEmpty()
           && (folder.compare(notes, sensitivity) == 0
               || folder.startsWith(notes + u'/', sensitivity));
}

} // namespace diarytool
