#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Every file of the program is read by readFile() and written by writeFile(), so a fault mended
// there is mended for the day files, the note and the settings alike.
namespace store {

// What went wrong; wording/ says each kind to the user in Russian.
struct Failure
{
    enum Kind {
        None,
        NoSuchFolder,
        NotPlainName,   // a name that would leave the archive folder
        Unencodable,    // characters Windows-1251 cannot hold
        NotRegularFile, // a folder, device or pipe where a file belongs
        TooLarge,       // more than a day file could ever hold
        Busy,           // another copy of the program kept the diary's lock
        SystemError,    // the system refused; error is its errno
        LockFailed,     // the diary's lock could not be made; error is the errno, 0 for no file
    };

    Kind kind = None;
    QString path; // native spelling
    int error = 0;
    QString reason;       // the system's own words where it gives no errno
    QString unencodable;  // each once, in order of appearance
    QString lock;         // the diary's lock file (native spelling), when it is what failed
    bool reading = false; // reading what the file held failed, so nothing was written
    bool existed = true;  // the file was there; a failed save then left it as it was
    bool written = false; // a failed save left the new content in place all the same

    bool isEmpty() const { return kind == None; }
};

Failure failureAt(const QString &path, Failure::Kind kind, int error = 0);

struct ReadResult
{
    bool ok = false;
    QByteArray bytes;
    Failure failure;
};

struct WriteResult
{
    bool ok = false;
    Failure failure;
};

// What the system says of a name, a link counted by what it points to. Only "no such file"
// (ENOENT) is absent: a question that failed otherwise says nothing of the file.
struct Presence
{
    enum State { Absent, Present, Failed };
    State state = Absent;
    bool regular = false; // present, and a regular file
    bool folder = false;  // present, and a folder
    int error = 0;        // failed: the system's errno
};
Presence probe(const QString &path);

// A regular file of that name is there (a link counts by what it points to). Where the system
// could not say (POSIX), also true: a caller then goes on to read the file and meets the
// failure there instead of taking the file for absent.
bool exists(const QString &path);

// Far above ten years of writing; anything larger is not a file of ours.
inline constexpr qint64 maxFileSize = 512 * 1024 * 1024;

struct ReadOptions
{
    qint64 maxSize = maxFileSize; // a larger file is refused (TooLarge)
    // False: only a file that stands there itself, not a link to one elsewhere (nor, on Windows,
    // a junction or a shortcut); anything else is refused unread (NotRegularFile).
    bool followLinks = true;
};

// The whole file, byte for byte. Only a regular file of at most options.maxSize bytes is read,
// and opening never waits (a pipe planted in the file's place cannot hang the program).
ReadResult readFile(const QString &path, const ReadOptions &options = {});

// Replaces the file's content atomically: it holds the old bytes or the new ones, never a part,
// and the new ones only once they are on the disk. A link stays a link and the file it points
// to is replaced; the permissions of a replaced file are kept. More than maxFileSize bytes are
// refused (TooLarge), since they could never be read again. A failure leaves the file as it
// was, unless failure.written says the new bytes stand in it all the same.
WriteResult writeFile(const QString &path, const QByteArray &bytes);
// The same for a file made of pieces written one after the other, so that an entry put in front
// of a large day costs no copy of the day.
WriteResult writeFile(const QString &path, const QList<QByteArrayView> &pieces);
// A file's bytes handed over as they are made: a piece at a time to put, in order. False gives
// the write up. put says false once the bytes cannot be written, and the rest is not wanted then.
using ByteSource = std::function<bool(const std::function<bool(QByteArrayView piece)> &put)>;
// The same for bytes made while they are written, so that a large file never stands whole in
// memory. beforePlacing runs once they are on the disk and before they take the file's place.
// Given up by the source, nothing is written: not ok, with an empty failure.
WriteResult writeFile(const QString &path,
                      const ByteSource &source,
                      const std::function<void()> &beforePlacing = {});

// Takes a file of the diary away: only a regular file standing at path itself; a link, a folder
// or anything else there is refused (NotRegularFile) and stays, and what a link leads to is never
// touched. A failure leaves the file where it was and names the system's errno.
Failure removeFile(const QString &path);

// The failure of a save whose file would grow past what readFile() takes; empty when it fits.
Failure tooLargeToSave(const QString &path, qint64 size);

#ifdef Q_OS_WIN
// The folder's files that the system does not mark hidden or system, in the order the system
// lists them. QDir looks at the hidden mark only.
QStringList visibleFiles(const QString &folder);
#else
// Calls found once for each of the folder's names that is not hidden (no leading full stop), is a
// regular file once links are followed, and is valid UTF-8 (Qt could not open any other name
// again), in the order the system lists them; ascii is true when every byte of the name is below
// 0x80. A folder that cannot be read, or a name that cannot be looked at, is a failure (a link
// that leads nowhere is only passed over): a diary listed in part would number the next day
// wrongly.
Failure forEachVisibleFile(const QString &folder,
                           const std::function<void(QByteArrayView name, bool ascii)> &found);
#endif

// A text as a file of ours holds it: its letters composed (Unicode NFC) the way Windows-1251
// holds them, then in Windows-1251.
struct Encoded
{
    bool ok = false;
    QString text; // composed
    QByteArray bytes;
    Failure failure;
};

// Refuses a text that Windows-1251 cannot hold as a failure to save the file at path (which then
// stays as it is), naming the characters.
Encoded encodeForSave(const QString &path, const QString &text);

// Day files and the note: Windows-1251 text followed by the CR LF that each save puts after it.
struct LoadResult
{
    bool ok = false;
    QString text;
    Failure failure;
};
using SaveResult = WriteResult;

// The whole file, without the one CR LF that save() puts after the text.
LoadResult load(const QString &path);
// The text of a file's bytes as load() gives it.
QString fileText(const QByteArray &bytes);
// Writes text followed by CR LF, its letters composed (Unicode NFC) the way Windows-1251 holds
// them. Refuses text that Windows-1251 cannot hold, and leaves the file untouched then.
SaveResult save(const QString &path, const QString &text);

// Every line break of text (CR LF, a lone CR, a lone LF) written CR LF: a text box keeps that a
// line ends, not how. Two texts that are equal so are what a text box shows alike.
QString crLfBreaks(const QString &text);

namespace seams {
// For tests only: asked before a file is taken away; an errno it returns fails the removal.
extern std::function<int(const QString &path)> removing;
} // namespace seams

} // namespace store
