/*
 * Works out where the diary's files lie and carries their text between Unicode and Windows-1251 on
 * disk. Saving replaces a whole file, so to add an entry the old content has to be loaded first
 * and joined behind the new text. Loading takes off the one line break that saving puts on, so
 * repeated rounds do not lengthen a file. Nothing is remembered between calls, and failures travel
 * back in the result with the path they concern.
 */
#include "Store.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstdio>

namespace store {

namespace {

const char codePage[] = "windows-1251";
const QLatin1String crLf("\r\n");

Failure failure(const QString &path, const QString &reason)
{
    // The unencodable characters stay empty here; save() fills them in when they are the cause.
    return {QDir::toNativeSeparators(path), reason, {}};
}

} // namespace

QString resolveCaseless(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString next = path + QLatin1Char('/') + part;
        // An exact match wins over one that differs in case, and the folder is listed only when
        // there is none. Below a component that is missing the listing is empty, so the remaining
        // parts are appended as given.
        if (!QFileInfo::exists(next)) {
            QDir dir(path);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = path + QLatin1Char('/') + entry;
                    break;
                }
            }
        }
        path = next;
    }
    return path;
}

QString archiveFolder(const QString &appPath)
{
    return resolveCaseless(appPath, QStringLiteral("date/Notes/archive"));
}

QString noteFile(const QString &appPath)
{
    return resolveCaseless(appPath, QStringLiteral("date/notes/note"));
}

QString settingsFile(const QString &appPath)
{
    return appPath + QStringLiteral("/lumidary.ini");
}

QString dayNumberText(qint64 number)
{
    // Pads but never cuts: 7 becomes "007", and 1000 stays "1000".
    return QString::number(number).rightJustified(3, QLatin1Char('0'));
}

QString dayFileName(qint64 number, const QString &dateText)
{
    QString date = dateText;
    for (QChar &c : date) {
        // Turns a date such as "01/02" into "01-02", so that it cannot act as a path separator.
        if (QStringView(u"/\\:*?\"<>|").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('-');
    }
    return dayNumberText(number) + QStringLiteral(". ") + date;
}

bool exists(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile();
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder(codePage);
    Q_ASSERT(encoder.isValid());
    return encoder.encode(text);
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(codePage);
    Q_ASSERT(decoder.isValid());
    return decoder.decode(bytes);
}

QString unencodableCharacters(const QString &text)
{
    // The whole text round-trips in the common case; only a mismatch pays for the search.
    if (decode(encode(text)) == text)
        return {};
    QString found;
    QSet<char32_t> seen;
    // Goes by code points, not QChars, so that a character stored as a surrogate pair is tested
    // and reported whole.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        if (seen.contains(cp))
            continue;
        seen.insert(cp);
        const QString one = QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        // A character the code page lacks is replaced on encoding and so comes back different.
        if (decode(encode(one)) != one)
            found += one;
    }
    return found;
}

LoadResult load(const QString &path)
{
    LoadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = failure(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading broke off, so the error has to be asked for
    // separately; otherwise a partial text would pass for the whole file.
    if (file.error() != QFileDevice::NoError) {
        result.failure = failure(path, file.errorString());
        return result;
    }
    result.text = decode(bytes);
    // Takes off a single line break: a text that itself ended in one keeps it.
    if (result.text.endsWith(crLf))
        result.text.chop(2);
    result.ok = true;
    return result;
}

SaveResult save(const QString &path, const QString &text)
{
    SaveResult result;
    // Checked before anything is opened, since encoding would silently replace these characters.
    const QString bad = unencodableCharacters(text);
    if (!bad.isEmpty()) {
        result.failure = failure(path, {});
        result.failure.unencodable = bad;
        return result;
    }
    QFileInfo target(path);
    // A link stays a link and what it points to is replaced, as QSaveFile itself does it.
    if (target.isSymLink())
        target = QFileInfo(target.symLinkTarget());
    // Renaming over a file needs rights to its folder, not to the file, so a write-protected file
    // has to be refused here.
    if (target.exists() && !target.isWritable()) {
        result.failure = failure(path, qt_error_string(EACCES));
        return result;
    }
#ifdef Q_OS_UNIX
    // QSaveFile puts its file in place through a temporary name beside the target, which a
    // crash can leave behind; under a hidden name it never shows up as a day file.
    const QString staging = target.path() + QStringLiteral("/.") + target.fileName();
#else
    // A leading full stop hides nothing here.
    const QString staging = path;
#endif
    QSaveFile file(staging);
    // Unbuffered, so that a full disk fails the write: QSaveFile overlooks a failed flush and
    // would put an empty file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        result.failure = failure(path, file.errorString());
        return result;
    }
    const QByteArray bytes = encode(text + crLf);
    if (file.write(bytes) != bytes.size()) {
        result.failure = failure(path, file.errorString());
        file.cancelWriting();
        return result;
    }
    // On Unix this puts the complete new content under the hidden name, with the target still
    // untouched; elsewhere it replaces the target itself.
    if (!file.commit()) {
        result.failure = failure(path, file.errorString());
        return result;
    }
#ifdef Q_OS_UNIX
    // Permissions are copied before the rename, so the file takes its place with the old ones
    // already set. A target that did not exist has none to copy.
    if (target.exists())
        QFile::setPermissions(staging, target.permissions());
    // Both names lie in the same folder, which lets the rename swap the file in one step. If it
    // fails, the old file remains and the hidden one is removed.
    if (std::rename(QFile::encodeName(staging).constData(),
                    QFile::encodeName(target.filePath()).constData())
        != 0) {
        result.failure = failure(path, qt_error_string(errno));
        QFile::remove(staging);
        return result;
    }
#endif
    result.ok = true;
    return result;
}

Listing checkFolder(const QString &folder)
{
    Listing result;
    if (!QFileInfo(folder).isDir())
        result.failure = failure(folder, QStringLiteral("no such folder"));
    else
        result.ok = true;
    return result;
}

Listing listFiles(const QString &folder)
{
    Listing result = checkFolder(folder);
    if (result.ok)
        result.names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    return result;
}

// With a count of 7, "007. " plus the date is tried first: if it is there, today's entry was
// already begun. Otherwise the entry goes to 008.
Target chooseTarget(const QString &folder, qint64 count, const QString &dateText)
{
    const QString today = dayFileName(count, dateText);
    if (exists(folder + QLatin1Char('/') + today))
        return {today, true};
    // A removed day file lets the count fall behind; the next name then may already be today's
    // file, and it must be added to, never replaced.
    const QString next = dayFileName(count + 1, dateText);
    return {next, exists(folder + QLatin1Char('/') + next)};
}

QString entryText(const QString &header, const QString &text, const QString &oldContent)
{
    // The newest entry comes first, with an empty line between it and the older content.
    return header + crLf + text + crLf + crLf + oldContent;
}

QString toCrLf(const QString &boxText)
{
    QString text = boxText;
    // Existing CR LF pairs are reduced to LF first; otherwise the next step would turn them into
    // CR CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), crLf);
    return text;
}

QString fromCrLf(const QString &fileText)
{
    QString text = fileText;
    text.replace(crLf, QLatin1String("\n"));
    return text;
}

} // namespace store
