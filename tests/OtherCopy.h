#pragma once

#include "store/DiaryLock.h"

#include <QString>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

// The diary's lock held by another copy of the program: a process of its own where there is
// fork(), since the system keeps the lock per process or per open file, and a lock of this
// process elsewhere. It lets go when it ends, or when end() kills it.
class OtherCopy
{
public:
    explicit OtherCopy(const QString &notes)
#ifndef Q_OS_UNIX
        : m_lock(notes)
#endif
    {
#ifdef Q_OS_UNIX
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            store::DiaryLock lock(notes);
            const char answer = lock.takeIfFree() ? 'y' : 'n';
            (void)!::write(ready[1], &answer, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        (void)!::read(ready[0], &answer, 1);
        ::close(ready[0]);
        m_held = answer == 'y';
#else
        m_held = m_lock.takeIfFree();
#endif
    }
    ~OtherCopy()
    {
        end();
    }
    OtherCopy(const OtherCopy &) = delete;
    OtherCopy &operator=(const OtherCopy &) = delete;

    bool isHeld() const
    {
        return m_held;
    }

    void end()
    {
#ifdef Q_OS_UNIX
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
#else
        m_lock.release();
#endif
        m_held = false;
    }

private:
    bool m_held = false;
#ifdef Q_OS_UNIX
    pid_t m_pid = -1;
#else
    store::DiaryLock m_lock;
#endif
};
