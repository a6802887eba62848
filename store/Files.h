#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every file of the program is read by readFile() and written by writeFile(), so a fault mended
// there is mended for the day files, the note and the settings alike.
namespace store {

// What went wrong; shell/ words each kind for the user.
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

// A regular file of that name is there (a link counts by what it points to).
bool exists(const QString &path);

// Far above ten years of writing; anything larger is not a file of ours.
inline constexpr qint64 maxFileSize = 512 * 1024 * 1024;

// The whole file, byte for byte. Only a regular file of at most maxFileSize bytes is read, and
// opening never waits (a pipe planted in the file's place cannot hang the program).
ReadResult readFile(const QString &path);

// Replaces the file's content atomically: it holds the old bytes or the new ones, never a part,
// and the new ones only once they are on the disk. A link stays a link and the file it points
// to is replaced; the permissions of a replaced file are kept.
WriteResult writeFile(const QString &path, const QByteArray &bytes);

#ifdef Q_OS_WIN
// The folder's files that the system does not mark hidden or system, in name order without
// regard to case. QDir looks at the hidden mark only.
QStringList visibleFiles(const QString &folder);
#endif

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

} // namespace store
