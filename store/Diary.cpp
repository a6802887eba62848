#include "Diary.h"
#include "Diary_p.h"

#include "CodePage.h"
#include "DiaryFolders.h"
#include "DiaryLock.h"
#include "Versions.h"
#include "Worker.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>

#include <cerrno>

#include <QStringDecoder>

#include <algorithm>
#include <optional>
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

// Bytes written as they are encoded are digested a block of this size at a time, so that the
// file read whole later gives the same digest.
constexpr qsizetype digestBlock = 1 << 17;
constexpr size_t digestStart = size_t(0x9e3779b97f4a7c15ULL);

size_t digestOf(QByteArrayView block, size_t before)
{
    // A seed other than 0 lets Qt take its AES hash where the processor has it.
    return qHashBits(block.data(), size_t(block.size()), before | 1);
}

size_t digestOf(const QByteArray &bytes)
{
    size_t digest = digestStart;
    for (qsizetype at = 0; at < bytes.size(); at += digestBlock)
        digest = digestOf(
            QByteArrayView(bytes).sliced(at, std::min(digestBlock, bytes.size() - at)), digest);
    return digest;
}

// Whether a file's bytes show what the screen shows.
bool showsShown(const QByteArray &bytes, const Shown &shown)
{
    if (shown.writtenSize >= 0)
        return bytes.size() == shown.writtenSize && digestOf(bytes) == shown.writtenDigest;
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

// What a file held under the lock, and whether it showed what the screen shows.
struct Look
{
    Current current;
    Failure failure;
    bool asShown = false;
    size_t digest = 0;
};

Look lookAt(const QString &path, const Shown &shown)
{
    Look look;
    if (!readCurrent(path, look.current, look.failure))
        return look;
    look.asShown = look.current.present == shown.present
                   && (!look.current.present || showsShown(look.current.bytes, shown));
    look.digest = digestOf(look.current.bytes);
    return look;
}

// Whether the pieces make up text.
bool sameText(const TextPieces &pieces, const QString &text)
{
    qsizetype at = 0;
    bool same = true;
    pieces([&](QStringView piece) {
        same = same && piece.size() <= text.size() - at
               && piece == QStringView(text).sliced(at, piece.size());
        at += piece.size();
    });
    return same && at == text.size();
}

QString joined(const TextPieces &text)
{
    QString whole;
    text([&whole](QStringView piece) { whole += piece; });
    return whole;
}

// The pieces in the code page followed by the CR LF of every save, a block at a time, as they are
// encoded and written; what the pass found on the way stays here.
class Encoder
{
public:
    Encoder(const TextPieces &text, const QString *shown)
        : m_text(text)
        , m_shown(shown)
    {}

    // Until a character the code page lacks, or the text turns out to be the one shown.
    bool operator()(const std::function<bool(QByteArrayView)> &put)
    {
        QByteArray block(digestBlock, Qt::Uninitialized);
        qsizetype used = 0;
        bool going = true;
        const auto flush = [&] {
            const QByteArrayView bytes(block.constData(), used);
            m_digest = digestOf(bytes, m_digest);
            m_size += used;
            used = 0;
            going = put(bytes);
        };
        m_text([&](QStringView piece) {
            if (!going || !m_fits || m_unchanged)
                return;
            // The box hands over the very text it was given while nothing in it changed.
            if (m_units == 0 && m_shown && piece.data() == m_shown->constData()
                && piece.size() == m_shown->size()) {
                m_unchanged = true;
                return;
            }
            for (qsizetype at = 0; going && at < piece.size();) {
                const qsizetype n = std::min(piece.size() - at, digestBlock - used);
                m_fits = encodeFitting(piece.sliced(at, n), block.data() + used);
                if (!m_fits)
                    return;
                used += n;
                at += n;
                if (used == digestBlock)
                    flush();
            }
            m_units += piece.size();
        });
        if (!going || !m_fits || m_unchanged)
            return false;
        for (const char c : {'\r', '\n'}) {
            block[used++] = c;
            if (used == digestBlock && going)
                flush();
        }
        if (used > 0 && going)
            flush();
        if (!going)
            return false;
        // Only a text as long as the one shown may be it.
        m_unchanged = m_shown && m_units == m_shown->size() && sameText(m_text, *m_shown);
        return !m_unchanged;
    }

    bool fits() const { return m_fits; }
    bool unchanged() const { return m_unchanged; }
    qint64 size() const { return m_size; }
    size_t digest() const { return m_digest; }

private:
    const TextPieces &m_text;
    const QString *m_shown;
    bool m_fits = true;
    bool m_unchanged = false;
    qsizetype m_units = 0;
    qint64 m_size = 0;
    size_t m_digest = digestStart;
};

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
    // The text's bytes whole, only where it is not encoded as it is written.
    Encoded typed;
    const auto checkTyped = [&]() {
        // Composed where a mark stands, or refused with the characters named.
        typed = encodeForSave(path, joined(text));
        if (!typed.ok)
            return typed.failure;
        typed.bytes.append("\r\n");
        Failure large = tooLargeToSave(path, typed.bytes.size());
        if (!large.isEmpty()) {
            typed.ok = false;
            large.existed = isThere(path);
        }
        return large;
    };
    const auto written = [&shown](qint64 size, size_t digest) {
        shown = {true, QString(), QByteArray(), size, digest};
    };

    bool confirmed = false;
    Current accepted;
    for (;;) {
        DiaryLock lock(notesFolder);
        Failure failure = lock.take(path);
        if (!failure.isEmpty()) {
            failure.existed = isThere(path);
            return refuse(failure);
        }
        // What the file holds under the lock is read and looked at on the reading pool while the
        // new bytes are encoded and written here; nothing takes the file's place before both.
        QFuture<Look> reading = startReading<Look>([path, shown] { return lookAt(path, shown); });
        std::optional<Look> looked;
        const auto look = [&]() -> Look & {
            if (!looked)
                looked = reading.takeResult();
            return *looked;
        };
        const auto asAccepted
            = [&](const Look &at) { return at.asShown || (confirmed && at.current == accepted); };
        // What the file held before the day's first change is kept; a save that changes nothing
        // keeps nothing. The bytes read are let go on the pool: freeing a large block costs.
        const auto keepUnlessSame = [&](bool same) {
            Current &current = look().current;
            if (!same)
                keepVersion(
                    DiaryFolders::inNotes(notesFolder), dayFile, current.present, current.bytes);
            startReadingTask([gone = std::move(current.bytes)] {});
            current = {true, {}};
        };
        bool unchanged = false;
        if (!typed.ok) {
            // Encoded as it is written: no whole second copy of a long day is made.
            const bool asText = shown.present && shown.saved.isNull() && shown.writtenSize < 0;
            Encoder encoder(text, asText ? &shown.text : nullptr);
            const WriteResult streamed = writeFile(
                path,
                [&](const auto &put) {
                    if (!encoder(put))
                        return false;
                    const Look &at = look();
                    if (!at.failure.isEmpty() || !at.current.present || !asAccepted(at))
                        return false;
                    if (seams::betweenReadAndPlace)
                        seams::betweenReadAndPlace();
                    return true;
                },
                [&] {
                    const Look &at = look();
                    keepUnlessSame(encoder.size() == at.current.bytes.size()
                                   && encoder.digest() == at.digest);
                });
            if (streamed.ok || streamed.failure.written)
                written(encoder.size(), encoder.digest());
            if (streamed.ok) {
                result.ok = true;
                return result;
            }
            if (!streamed.failure.isEmpty()) {
                // A file that could not be read is what the save reports, as before any write.
                if (!look().failure.isEmpty())
                    return refuse(look().failure);
                failure = streamed.failure;
                failure.existed = look().current.present;
                return refuse(failure);
            }
            unchanged = encoder.unchanged();
            if (!encoder.fits()) {
                const Failure refused = checkTyped();
                if (!refused.isEmpty())
                    return refuse(refused);
            }
        }
        Look &at = look();
        if (!at.failure.isEmpty())
            return refuse(at.failure);
        Current &current = at.current;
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
        if (!asAccepted(at)) {
            // Not asked under the lock: the other copy may want to save meanwhile. The answer
            // holds for the file as it was asked about; if it changes again, the question comes
            // again. A text the code page cannot hold is refused first.
            lock.release();
            if (!typed.ok) {
                const Failure refused = checkTyped();
                if (!refused.isEmpty())
                    return refuse(refused);
            }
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
        accepted = {};
        const bool existed = current.present;
        const bool asLoaded = unchanged && at.asShown;
        if (!asLoaded && !typed.ok) {
            const Failure refused = checkTyped();
            if (!refused.isEmpty())
                return refuse(refused);
        }
        if (!asLoaded)
            keepUnlessSame(current.present && current.bytes == typed.bytes);
        const WriteResult done = writeFile(path, asLoaded ? current.bytes : typed.bytes);
        if (!done.ok) {
            failure = done.failure;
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
