/*
 * Turns a program folder, a notes folder or a path inside one into the paths the diary uses. The
 * ways in differ only in how they set m_notes; the other paths are built from it on request, and
 * nothing here creates a file or folder.
 */
#include "DiaryFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace store {

QString resolveCaseless(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString next = path + QLatin1Char('/') + part;
#ifdef Q_OS_WIN
        // Any spelling finds the name here; the path takes the one on the disk.
        const bool spellingUnknown = true;
#else
        // An exact match wins without a listing, so a "Note" beside "note" is not picked by
        // mistake.
        const bool spellingUnknown = !QFileInfo::exists(next);
#endif
        if (spellingUnknown) {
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
        // After a part without a match the path does not exist, so later listings are empty and
        // the remaining parts keep their spelling.
        path = next;
    }
    return path;
}

DiaryFolders::DiaryFolders(const QString &appPath)
    : m_notes(resolveCaseless(appPath, QStringLiteral("date/notes")))
{}

DiaryFolders DiaryFolders::inNotes(const QString &notes)
{
    DiaryFolders folders;
    folders.m_notes = notes;
    return folders;
}

DiaryFolders DiaryFolders::holding(const QString &archiveOrNote)
{
    // "x/date/notes/archive" gives "x/date/notes"; with a slash at the end it would give the
    // archive itself.
    return inNotes(QFileInfo(archiveOrNote).path());
}

QString DiaryFolders::archive() const
{
    return resolveCaseless(m_notes, QStringLiteral("archive"));
}

QString DiaryFolders::note() const
{
    return resolveCaseless(m_notes, QStringLiteral("note"));
}

QString DiaryFolders::versions() const
{
    return m_notes + QStringLiteral("/versions");
}

QString DiaryFolders::drafts() const
{
    return resolveCaseless(m_notes, QStringLiteral("drafts"));
}

QString DiaryFolders::lock() const
{
    // Joined without a lookup, so copies given the same notes path meet at one lock name.
    return m_notes + QStringLiteral("/.lock");
}

QString DiaryFolders::lockOwner() const
{
    return lock() + QStringLiteral(".owner");
}

} // namespace store
