#include "Diary.h"
#include "Diary_p.h"

#include "CodePage.h"
#include "DiaryFolders.h"
#include "DiaryLock.h"
#include "Versions.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace store {

namespace seams {
std::function<void()> betweenReadAndPlace;
std::function<void()> waitingForLock;
} // namespace seams

namespace {

const QLatin1String crLf("\r\n");

QString inFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// What a file holds at the moment; a file that is not there is no failure.
struct Current
{
    bool present = false;
    QByteArray bytes;

    bool operator==(const Current &other) const
    {
        return present == other.present && bytes == other.bytes;
    }
};

bool readCurrent(const QString &path, Current &current, Failure &failure)
{
    current = {};
    ReadResult read = readFile(path);
    if (!read.ok) {
        // Only "no such file" is a file that is not there; any other failure to open it says
        // nothing of what it holds, and writing then would drop it.
        if (read.failure.kind == Failure::SystemError && read.failure.error == ENOENT)
            return true;
        failure = read.failure;
        // A folder or a device there is not read but refused, as a save over it would be.
        failure.reading = failure.kind != Failure::NotRegularFile;
        return false;
    }
    current = {true, std::move(read.bytes)};
    return true;
}

// Whether a failed save had a file to leave as it was; a failed look counts as a file there.
bool isThere(const QString &path)
{
    return probe(path).state != Presence::Absent;
}

// Takes the diary's lock, then reads what the file holds under it: what a save puts in place must
// be built from that, not from what a screen loaded earlier.
Failure lockAndRead(DiaryLock &lock, const QString &path, Current &current)
{
    Failure failure = lock.take(path);
    if (!failure.isEmpty()) {
        failure.existed = isThere(path);
        return failure;
    }
    readCurrent(path, current, failure);
    return failure;
}

// Whether a file's bytes are what a screen shows of them, crLfBreaks(fileText(bytes)) == shown,
// compared as the bytes are decoded: neither text of a large day is made again. The runs between
// line breaks are compared many bytes at once.
bool showsAs(const QByteArray &bytes, QStringView shown)
{
    const char16_t *decoded = decodingTable();
    const char *const in = bytes.constData();
    const qsizetype size = bytes.size() - (bytes.endsWith("\r\n") ? 2 : 0);
    const char16_t *out = shown.utf16();
    const qsizetype length = shown.size();
    qsizetype at = 0;
    for (qsizetype i = 0; i < size;) {
        const qsizetype same = decodesTo(in + i, out + at, std::min(size - i, length - at));
        i += same;
        at += same;
        if (i == size)
            break;
        const char16_t c = decoded[uchar(in[i++])];
        if (c == u'\r' || c == u'\n') {
            if (length - at < 2 || out[at] != u'\r' || out[at + 1] != u'\n')
                return false;
            at += 2;
            if (c == u'\r' && i < size && decoded[uchar(in[i])] == u'\n')
                ++i;
            continue;
        }
        // Another character, or the shown text ended first.
        return false;
    }
    return at == length;
}

// The text a screen shows of a file's bytes, crLfBreaks(fileText(bytes)), a unit at a time.
class ShownUnits
{
public:
    explicit ShownUnits(const QByteArray &bytes)
        : m_decoded(decodingTable())
        , m_in(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_size(bytes.size() - (bytes.endsWith("\r\n") ? 2 : 0))
    {}

    bool atEnd() const { return !m_lf && m_at == m_size; }
    char16_t next()
    {
        if (m_lf) {
            m_lf = false;
            return u'\n';
        }
        const char16_t c = m_decoded[m_in[m_at++]];
        if (c != u'\r' && c != u'\n')
            return c;
        if (c == u'\r' && m_at < m_size && m_decoded[m_in[m_at]] == u'\n')
            ++m_at;
        m_lf = true;
        return u'\r';
    }

private:
    const char16_t *m_decoded;
    const uchar *m_in;
    qsizetype m_size;
    qsizetype m_at = 0;
    bool m_lf = false;
};

// Whether the pieces make up what a file's bytes show.
bool sameText(const TextPieces &text, const QByteArray &bytes)
{
    ShownUnits units(bytes);
    bool same = true;
    text([&](QStringView piece) {
        for (qsizetype i = 0; same && i < piece.size(); ++i)
            same = !units.atEnd() && units.next() == piece[i].unicode();
    });
    return same && units.atEnd();
}

// Whether a file's bytes show what the screen shows.
bool showsShown(const QByteArray &bytes, const Shown &shown)
{
    if (shown.saved.isNull())
        return showsAs(bytes, shown.text);
    if (bytes == shown.saved)
        return true;
    ShownUnits file(bytes);
    ShownUnits saved(shown.saved);
    while (!file.atEnd() && !saved.atEnd()) {
        if (file.next() != saved.next())
            return false;
    }
    return file.atEnd() && saved.atEnd();
}

// The pieces in the code page followed by the CR LF of every save, as the file is to hold them;
// false when some character has no byte there. In the same pass, same tells whether the pieces
// make up shown (false without it). expected: about how many bytes the pieces make.
bool encodePieces(
    const TextPieces &text, QByteArray &bytes, const QString *shown, bool &same, qsizetype expected)
{
    bool fits = true;
    same = shown != nullptr;
    qsizetype filled = 0;
    bytes = QByteArray();
    // Room for about the size the file had at once; pages not written to cost nothing.
    bytes.reserve(expected + expected / 8 + 2);
    text([&](QStringView piece) {
        if (same) {
            same = piece.size() <= shown->size() - filled
                   && (piece.data() == shown->constData() + filled
                       || piece == QStringView(*shown).sliced(filled, piece.size()));
        }
        if (!fits) {
            filled += piece.size();
            return;
        }
        // Grown by doubling: a large block is remapped, not copied, and only what is written of
        // it is ever touched.
        const qsizetype needed = filled + piece.size() + 2;
        if (bytes.size() < needed)
            bytes.resize(needed <= bytes.capacity() ? bytes.capacity()
                                                    : std::max(needed, 2 * bytes.size()));
        fits = encodeFitting(piece, bytes.data() + filled);
        filled += piece.size();
    });
    same = same && filled == shown->size();
    if (!fits) {
        bytes.clear();
        return false;
    }
    bytes.resize(filled + 2);
    bytes[filled] = '\r';
    bytes[filled + 1] = '\n';
    return true;
}

QString joined(const TextPieces &text)
{
    QString whole;
    text([&whole](QStringView piece) { whole += piece; });
    return whole;
}

// dayFile names the day file for its versions, empty for the note.
Rewrite replaceText(const QString &notesFolder,
                    const QString &path,
                    const QString &dayFile,
                    const TextPieces &text,
                    Shown &shown,
                    const Overwrite &overwrite)
{
    Rewrite result;
    const auto refuse = [&result](const Failure &failure) {
        result.failure = failure;
        return result;
    };
    // One pass over the text gives its bytes and tells whether it is the text as shown.
    Encoded typed;
    bool unchanged = false;
    typed.ok = encodePieces(text,
                            typed.bytes,
                            shown.present && shown.saved.isNull() ? &shown.text : nullptr,
                            unchanged,
                            shown.saved.isNull() ? shown.text.size() : shown.saved.size());
    if (shown.present && !shown.saved.isNull())
        unchanged = sameText(text, shown.saved);
    bool checked = false;
    const auto checkTyped = [&]() {
        if (!typed.ok) {
            // Composed where a mark stands, or refused with the characters named.
            typed = encodeForSave(path, joined(text));
            if (!typed.ok)
                return typed.failure;
            typed.bytes.append("\r\n");
        }
        Failure large = tooLargeToSave(path, typed.bytes.size());
        if (!large.isEmpty()) {
            typed.ok = false;
            large.existed = isThere(path);
        }
        checked = large.isEmpty();
        return large;
    };
    // A text the code page cannot hold is refused before anything is locked or read.
    if (!unchanged) {
        const Failure refused = checkTyped();
        if (!refused.isEmpty())
            return refuse(refused);
    }

    bool confirmed = false;
    Current accepted;
    for (;;) {
        DiaryLock lock(notesFolder);
        Current current;
        Failure failure = lockAndRead(lock, path, current);
        if (!failure.isEmpty())
            return refuse(failure);
        // Without its folder the file could not be made anew: nothing to ask about.
        if (!current.present) {
            const Presence folder = probe(QFileInfo(path).path());
            if (folder.state == Presence::Failed)
                failure = failureAt(path, Failure::SystemError, folder.error);
            else if (!folder.folder)
                failure = failureAt(path, Failure::NoSuchFolder);
            if (!failure.isEmpty()) {
                failure.existed = false;
                return refuse(failure);
            }
        }
        const bool asShown = current.present == shown.present
                             && (!current.present || showsShown(current.bytes, shown));
        if (!asShown && !(confirmed && current == accepted)) {
            // Not asked under the lock: the other copy may want to save meanwhile. The answer
            // holds for the file as it was asked about; if it changes again, the question comes
            // again.
            lock.release();
            if (!overwrite(QDir::toNativeSeparators(path), !current.present)) {
                result.kept = true;
                return result;
            }
            confirmed = true;
            accepted = current;
            continue;
        }
        if (seams::betweenReadAndPlace)
            seams::betweenReadAndPlace();
        const bool asLoaded = unchanged && asShown;
        if (!asLoaded && !checked) {
            const Failure refused = checkTyped();
            if (!refused.isEmpty())
                return refuse(refused);
        }
        // What the file held before the day's first change is kept; a save that changes nothing
        // keeps nothing.
        if (!asLoaded && !(current.present && current.bytes == typed.bytes))
            keepVersion(
                DiaryFolders::inNotes(notesFolder), dayFile, current.present, current.bytes);
        // Only the bytes going in are needed from here on.
        const bool existed = current.present;
        QByteArray loaded;
        if (asLoaded)
            loaded = std::move(current.bytes);
        current = {};
        accepted = {};
        const WriteResult written = writeFile(path, asLoaded ? loaded : typed.bytes);
        if (!written.ok) {
            failure = written.failure;
            failure.existed = existed;
            // The file holds the text after all: a later save must not take it for changed.
            if (failure.written && !asLoaded)
                shown = {true, QString(), typed.bytes};
            return refuse(failure);
        }
        if (!asLoaded)
            shown = {true, QString(), typed.bytes};
        result.ok = true;
        return result;
    }
}

} // namespace

QString dayNumberText(qint64 number)
{
    return QString::number(number).rightJustified(3, QLatin1Char('0'));
}

QString dayFileName(qint64 number, const QString &dateText)
{
    QString date = dateText;
    for (QChar &c : date) {
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    }
    return nameAsKept(dayNumberText(number) + QStringLiteral(". ") + date);
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

Target chooseTarget(const QString &folder, qint64 count, const QString &dateText)
{
    // A name the system could not look at may well be today's file: it is taken as there, and
    // the save reads it under the lock, adding to it or failing when it cannot be read.
    const auto there = [&folder](const QString &name) {
        const Presence presence = probe(inFolder(folder, name));
        return presence.state == Presence::Failed || presence.regular;
    };
    const QString today = dayFileName(count, dateText);
    if (there(today))
        return {today, true};
    // A removed day file lets the count fall behind; the next name then may already be today's
    // file, and it must be added to, never replaced.
    const QString next = dayFileName(count + 1, dateText);
    return {next, there(next)};
}

QString entryText(const QString &header, const QString &text, const QString &oldContent)
{
    return header + crLf + text + crLf + crLf + oldContent;
}

SaveResult
addEntry(const QString &folder, const QString &dayFile, const QString &header, const QString &text)
{
    const QString path = inFolder(folder, dayFile);
    SaveResult result;
    const Encoded entry = encodeForSave(path, entryText(header, text, QString()));
    if (!entry.ok) {
        result.failure = entry.failure;
        return result;
    }

    DiaryLock lock(DiaryFolders::holding(folder).notes());
    // What the day file holds now, not when the screen opened: another copy of the program or
    // the editor may have written to it since. Writing after a failed read would drop the day's
    // entries.
    Current current;
    result.failure = lockAndRead(lock, path, current);
    if (!result.failure.isEmpty())
        return result;
    if (seams::betweenReadAndPlace)
        seams::betweenReadAndPlace();
    // The day's earlier entries stay byte for byte; they end with the CR LF of the last save.
    const QByteArray &encoded = entry.bytes;
    const qint64 tail = current.bytes.endsWith("\r\n") ? 0 : 2;
    result.failure = tooLargeToSave(path, encoded.size() + current.bytes.size() + tail);
    if (!result.failure.isEmpty()) {
        result.failure.existed = current.present;
        return result;
    }
    keepVersion(DiaryFolders::holding(folder), dayFile, current.present, current.bytes);
    result = writeFile(path,
                       {encoded, current.bytes, tail ? QByteArrayView("\r\n") : QByteArrayView()});
    result.failure.existed = current.present;
    return result;
}

Rewrite rewriteDayFile(const QString &folder,
                       const QString &dayFile,
                       const QString &text,
                       Shown &shown,
                       const Overwrite &overwrite)
{
    return rewriteDayFile(
        folder, dayFile, [&text](const auto &take) { take(text); }, shown, overwrite);
}

Rewrite rewriteDayFile(const QString &folder,
                       const QString &dayFile,
                       const TextPieces &text,
                       Shown &shown,
                       const Overwrite &overwrite)
{
    if (!isPlainFileName(dayFile)) {
        Rewrite refused;
        refused.failure = failureAt(inFolder(folder, dayFile), Failure::NotPlainName);
        return refused;
    }
    return replaceText(DiaryFolders::holding(folder).notes(),
                       inFolder(folder, dayFile),
                       dayFile,
                       text,
                       shown,
                       overwrite);
}

Rewrite
saveNote(const QString &noteFile, const QString &text, Shown &shown, const Overwrite &overwrite)
{
    return replaceText(
        DiaryFolders::holding(noteFile).notes(),
        noteFile,
        QString(),
        [&text](const auto &take) { take(text); },
        shown,
        overwrite);
}

} // namespace store
