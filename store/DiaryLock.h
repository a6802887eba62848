#pragma once

#include "Files.h"

#include <QString>
#include <QtGlobal>

namespace store {

// The lock every copy takes before it reads a file it is about to replace. It lies in date/notes,
// beside the archive and never in it: the reader lists every file there. The system holds it on
// the open lock file and lets go when the process ends, however it ends, so the lock of a killed
// copy is free at once. Nothing is ever written into the file. Where the file system has no
// flock(), a file beside it that names its holder stands in (DiaryLock_unix.cpp).
class DiaryLock
{
public:
    explicit DiaryLock(const QString &notesFolder);
    ~DiaryLock();
    DiaryLock(const DiaryLock &) = delete;
    DiaryLock &operator=(const DiaryLock &) = delete;

    // Empty when taken; otherwise why not, as a failure to save the file at path. While another
    // copy holds the lock this waits, calling the wait hook between its tries.
    Failure take(const QString &path);
    // One try that never waits: true when taken.
    bool takeIfFree()
    {
        int error = 0;
        return tryTake(error) == Attempt::Taken;
    }
    void release();

    // What a save does between its tries while it waits, on the save's own thread: the program
    // keeps its windows drawn there. Without one the wait only sleeps.
    using WaitHook = void (*)();
    static void setWaitHook(WaitHook hook);

private:
    enum class Attempt { Taken, Held, Failed };
    // One try that never waits. On Failed, error is the system's errno, or 0 where something
    // other than a regular file stands at the lock's name.
    Attempt tryTake(int &error);
    Attempt tryTakeOwnerFile(int &error);
    Attempt waitFor(int &error);

    QString m_file;
    qintptr m_handle = -1; // the open lock file: a descriptor, or a Windows handle
    bool m_taken = false;
    // Where the file system has no flock(): the owner file, and what this copy wrote into it.
    QString m_ownerFile;
    QByteArray m_owner;
};

} // namespace store
