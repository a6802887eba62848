#include "Diary.h"

#include "DiaryFolders.h"
#include "DiaryLock.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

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

Rewrite replaceText(const QString &notesFolder,
                    const QString &path,
                    const QString &text,
                    Shown &shown,
                    const Overwrite &overwrite)
{
    Rewrite result;
    const auto refuse = [&result](const Failure &failure) {
        result.failure = failure;
        return result;
    };
    const bool unchanged = shown.present && text == shown.text;
    Encoded typed;
    const auto encodeTyped = [&]() {
        typed = encodeForSave(path, text + crLf);
        if (!typed.ok)
            return typed.failure;
        Failure large = tooLargeToSave(path, typed.bytes.size());
        if (!large.isEmpty()) {
            typed.ok = false;
            large.existed = isThere(path);
        }
        return large;
    };
    // A text the code page cannot hold is refused before anything is locked or read.
    if (!unchanged) {
        const Failure refused = encodeTyped();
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
        const bool asShown
            = current.present == shown.present
              && (!current.present || crLfBreaks(fileText(current.bytes)) == shown.text);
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
        if (!asLoaded && !typed.ok) {
            const Failure refused = encodeTyped();
            if (!refused.isEmpty())
                return refuse(refused);
        }
        const WriteResult written = writeFile(path, asLoaded ? current.bytes : typed.bytes);
        if (!written.ok) {
            failure = written.failure;
            failure.existed = current.present;
            // The file holds the text after all: a later save must not take it for changed.
            if (failure.written && !asLoaded)
                shown = {true, crLfBreaks(typed.text.chopped(2))};
            return refuse(failure);
        }
        if (!asLoaded)
            shown = {true, crLfBreaks(typed.text.chopped(2))};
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
    QString name = dayNumberText(number) + QStringLiteral(". ") + date;
#ifdef Q_OS_WIN
    // Windows drops a name's trailing dots and spaces (hu-HU "2026. 12. 24.") on every path but
    // the long form, so a file made through that form could not be opened on a shorter path.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
#endif
    return name;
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
    if (!isPlainFileName(dayFile)) {
        Rewrite refused;
        refused.failure = failureAt(inFolder(folder, dayFile), Failure::NotPlainName);
        return refused;
    }
    return replaceText(
        DiaryFolders::holding(folder).notes(), inFolder(folder, dayFile), text, shown, overwrite);
}

Rewrite
saveNote(const QString &noteFile, const QString &text, Shown &shown, const Overwrite &overwrite)
{
    return replaceText(DiaryFolders::holding(noteFile).notes(), noteFile, text, shown, overwrite);
}

} // namespace store
