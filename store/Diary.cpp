#include "Diary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <dirent.h>
#endif

namespace store {

namespace {

const QLatin1String crLf("\r\n");

QString inFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

} // namespace

QString resolveCaseless(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString next = inFolder(path, part);
        if (!QFileInfo::exists(next)) {
            QDir dir(path);
            const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot);
            for (const QString &entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = inFolder(path, entry);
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
    return dayNumberText(number) + QStringLiteral(". ") + date;
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QChar(0));
}

Listing checkFolder(const QString &folder)
{
    Listing result;
    if (!QFileInfo(folder).isDir()) {
        result.failure = failureAt(folder, Failure::NoSuchFolder);
        return result;
    }
#ifdef Q_OS_UNIX
    // A folder that cannot be read lists as empty, and the next day file would then be 001.
    if (DIR *dir = ::opendir(QFile::encodeName(folder).constData())) {
        ::closedir(dir);
    } else {
        result.failure = failureAt(folder, Failure::SystemError, errno);
        return result;
    }
#else
    if (!QFileInfo(folder).isReadable()) {
        result.failure = failureAt(folder, Failure::SystemError, EACCES);
        return result;
    }
#endif
    result.ok = true;
    return result;
}

Listing listFiles(const QString &folder)
{
    Listing result = checkFolder(folder);
    if (!result.ok)
        return result;
    // QDir counts a link as a file whatever it leads to; only what is a regular file behind its
    // links is a day file (a pipe would hang the reader, a device read without end).
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    result.names.reserve(entries.size());
    for (const QFileInfo &entry : entries) {
        if (entry.isFile())
            result.names << entry.fileName();
    }
    return result;
}

Target chooseTarget(const QString &folder, qint64 count, const QString &dateText)
{
    const QString today = dayFileName(count, dateText);
    if (exists(inFolder(folder, today)))
        return {today, true};
    // A removed day file lets the count fall behind; the next name then may already be today's
    // file, and it must be added to, never replaced.
    const QString next = dayFileName(count + 1, dateText);
    return {next, exists(inFolder(folder, next))};
}

QString entryText(const QString &header, const QString &text, const QString &oldContent)
{
    return header + crLf + text + crLf + crLf + oldContent;
}

SaveResult
addEntry(const QString &folder, const QString &dayFile, const QString &header, const QString &text)
{
    // What the day file holds now, not when the screen opened: another copy of the program or
    // the editor may have written to it since.
    const QString path = inFolder(folder, dayFile);
    QString oldContent;
    if (exists(path)) {
        const LoadResult loaded = load(path);
        if (!loaded.ok) {
            // Writing now would drop the day's entries.
            SaveResult refused;
            refused.failure = loaded.failure;
            return refused;
        }
        oldContent = loaded.text;
    }
    return save(path, entryText(header, text, oldContent));
}

SaveResult rewriteDayFile(const QString &folder, const QString &dayFile, const QString &text)
{
    if (!isPlainFileName(dayFile)) {
        SaveResult refused;
        refused.failure = failureAt(inFolder(folder, dayFile), Failure::NotPlainName);
        return refused;
    }
    return save(inFolder(folder, dayFile), text);
}

} // namespace store
