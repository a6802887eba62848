#pragma once

#include <QString>

namespace store {

// Resolves a relative path below base one component at a time, matching each component without
// regard to case when the exact spelling is not there, so "date/Notes/archive" and
// "date/notes/archive" name the same folder. Components that match nothing keep their spelling.
QString resolveCaseless(const QString &base, const QString &relative);

// Where the diary lies: date/notes below the program folder, holding the archive of day files,
// the note and the lock. Every part of the program that opens one of them asks here.
class DiaryFolders
{
public:
    // Of the program in appPath; each name spelled as on the disk (resolveCaseless()).
    explicit DiaryFolders(const QString &appPath);
    // Of the notes folder notes, as it is spelled.
    static DiaryFolders inNotes(const QString &notes);
    // Of the notes folder that holds this archive or this note.
    static DiaryFolders holding(const QString &archiveOrNote);

    const QString &notes() const { return m_notes; }
    // Looked up on each call, as the folder holds them at that moment.
    QString archive() const;
    QString note() const;
    // Each day's versions of the day files and the note (store/Versions.h).
    QString versions() const;
    // The lock every save takes: in date/notes, never in the archive, since the reader lists
    // every file there.
    QString lock() const;
    // What the writing screens typed and did not save (Drafts.h): date/notes/drafts.
    QString drafts() const;
    // Beside the lock where the file system has no flock(): the file that names its holder.
    QString lockOwner() const;

private:
    DiaryFolders() = default;

    QString m_notes;
};

} // namespace store
