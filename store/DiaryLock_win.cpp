#include "DiaryLock.h"
#include "Native_win.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <string>

#include <windows.h>

namespace store {

namespace {

// A folder, a link or another reparse point, a device: nothing to lock, and not ours to open.
bool notRegularFile(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES
           && (attributes
               & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE));
}

} // namespace

// LockFileEx() on a handle of our own: the system lets go when the handle closes or the process
// ends. The file is shared for reading and writing, never for deletion, so that it can only be
// taken away while no other copy has it open (see release()).
DiaryLock::Attempt DiaryLock::tryTake(int &error)
{
    const std::wstring name = nativePath(m_file);
    for (int tries = 0; m_handle == qintptr(-1); ++tries) {
        // The link itself, never what it leads to.
        const HANDLE handle = CreateFileW(name.c_str(),
                                          GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr,
                                          OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            if (notRegularFile(name)) {
                error = 0;
                return Attempt::Failed;
            }
            // Opened without sharing by a copy of an earlier version, which holds it so.
            if (code == ERROR_SHARING_VIOLATION)
                return Attempt::Held;
            // For a moment while another copy takes the file away, it cannot be opened.
            if (code == ERROR_ACCESS_DENIED && tries < 10) {
                Sleep(1);
                continue;
            }
            error = errnoOf(code) ? errnoOf(code) : EIO;
            return Attempt::Failed;
        }
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)
            || (info.dwFileAttributes
                & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
            CloseHandle(handle);
            error = 0;
            return Attempt::Failed;
        }
        m_handle = qintptr(handle);
    }
    OVERLAPPED at = {};
    if (LockFileEx(
            HANDLE(m_handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        m_taken = true;
        return Attempt::Taken;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
        return Attempt::Held;
    error = errnoOf(code) ? errnoOf(code) : EIO;
    release();
    return Attempt::Failed;
}

void DiaryLock::release()
{
    if (m_handle == qintptr(-1))
        return;
    const HANDLE handle = HANDLE(m_handle);
    m_handle = -1;
    const bool taken = m_taken;
    m_taken = false;
    if (taken) {
        OVERLAPPED at = {};
        UnlockFileEx(handle, 0, 1, 0, &at);
    }
    CloseHandle(handle);
    // So that date/notes holds only what the user keeps there. While another copy has the file
    // open this fails, and that copy takes it away when it is done; once it succeeds, no copy
    // held it, and the next makes a new one.
    if (taken)
        DeleteFileW(nativePath(m_file).c_str());
}

} // namespace store
