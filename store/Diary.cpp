#include "Diary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace store {

namespace {

const QLatin1String crLf("\r\n");

QString inFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

#ifdef Q_OS_UNIX
// What QDir::Files keeps without QDir::System: a regular file, or a link to anything that is
// there and is no folder. The entry's own type saves a stat() for nearly every name.
bool isListedFile(int folder, const dirent *entry)
{
    struct stat info;
    switch (entry->d_type) {
    case DT_REG:
        return true;
    case DT_LNK:
        return fstatat(folder, entry->d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode);
    case DT_UNKNOWN:
        if (fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (S_ISREG(info.st_mode))
            return true;
        return S_ISLNK(info.st_mode) && fstatat(folder, entry->d_name, &info, 0) == 0
               && !S_ISDIR(info.st_mode);
    default:
        return false;
    }
}

// QString::compare() as it stands, code unit by code unit.
int compareUnits(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return a[i].unicode() < b[i].unicode() ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The first four code units as one number, in the same order: a sort of ten years of names
// makes tens of thousands of comparisons, and the day numbers settle nearly all of them there.
// No file name holds a zero, so a shorter name's padding sorts before any character.
quint64 prefixOf(QStringView key)
{
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 4; ++i)
        prefix = prefix << 16 | (i < key.size() ? key[i].unicode() : 0);
    return prefix;
}
#endif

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
    if (!QFileInfo(folder).isDir())
        result.failure = failureAt(folder, Failure::NoSuchFolder);
    else
        result.ok = true;
    return result;
}

Listing listFiles(const QString &folder)
{
    Listing result = checkFolder(folder);
    if (!result.ok)
        return result;
#ifdef Q_OS_UNIX
    // Read straight from the system: QDir pays for a QFileInfo per name, several times what the
    // system takes to list ten years of day files. The names and their order are QDir's: hidden
    // names and names that are no UTF-8 (which Qt could not open again) are left out, and the
    // names are sorted by their lower case.
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return result; // as QDir: a folder that cannot be read lists nothing
    struct Named
    {
        quint64 prefix;
        QString key;
        QString name;
    };
    std::vector<Named> found;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || !isListedFile(dirfd(dir), entry))
            continue;
        const QByteArrayView bytes(entry->d_name);
        QString name;
        QString key;
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })) {
            // What toLower() makes of plain ASCII, without its tables; a day file's name has no
            // capitals and shares its key.
            name = QString::fromLatin1(bytes);
            key = name;
            if (std::any_of(
                    bytes.begin(), bytes.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
                for (QChar &c : key) {
                    if (c >= u'A' && c <= u'Z')
                        c = QChar(c.unicode() + (u'a' - u'A'));
                }
            }
        } else {
            name = utf8.decode(bytes);
            if (utf8.hasError()) {
                utf8.resetState();
                continue;
            }
            key = name.toLower();
        }
        const quint64 prefix = prefixOf(key);
        found.push_back({prefix, std::move(key), std::move(name)});
    }
    closedir(dir);
    std::vector<const Named *> order;
    order.reserve(found.size());
    for (const Named &named : found)
        order.push_back(&named);
    std::sort(order.begin(), order.end(), [](const Named *a, const Named *b) {
        if (a->prefix != b->prefix)
            return a->prefix < b->prefix;
        const int byKey = compareUnits(a->key, b->key);
        return byKey != 0 ? byKey < 0 : compareUnits(a->name, b->name) < 0;
    });
    result.names.reserve(qsizetype(order.size()));
    for (const Named *named : order)
        result.names.append(named->name);
#else
    result.names = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
#endif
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
