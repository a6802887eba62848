#include "Files.h"
#include "Native_win.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <windows.h>

namespace store {

namespace {

QString longForm(const QString &native)
{
    if (native.startsWith(QLatin1String("\\\\?\\")))
        return native;
    return native.startsWith(QLatin1String("\\\\")) ? QStringLiteral("\\\\?\\UNC\\") + native.mid(2)
                                                    : QStringLiteral("\\\\?\\") + native;
}

QString fromNative(const wchar_t *path)
{
    QString text = QString::fromWCharArray(path);
    if (text.startsWith(QLatin1String("\\\\?\\UNC\\")))
        text = QStringLiteral("\\\\") + text.mid(8);
    else if (text.startsWith(QLatin1String("\\\\?\\")))
        text = text.mid(4);
    return QDir::fromNativeSeparators(text);
}

// The errno of the store's failures where the system's error has one, so that wording/ can say
// it in Russian; otherwise the system's own words.
Failure systemFailure(const QString &path, DWORD code)
{
    const int error = errnoOf(code);
    Failure failure = failureAt(path, Failure::SystemError, error);
    if (error == 0) {
        wchar_t *words = nullptr;
        const DWORD length
            = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                 | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr,
                             code,
                             0,
                             reinterpret_cast<wchar_t *>(&words),
                             0,
                             nullptr);
        failure.reason = QString::fromWCharArray(words, int(length)).trimmed();
        LocalFree(words);
        if (failure.reason.isEmpty())
            failure.reason = QString::number(code);
    }
    return failure;
}

Failure lastFailure(const QString &path)
{
    return systemFailure(path, GetLastError());
}

class Handle
{
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {}
    ~Handle() { close(); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool isValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }
    bool close()
    {
        if (!isValid())
            return true;
        const bool closed = CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE m_handle;
};

// Opens what the path names, following links, for reading or only to look at; folders too.
HANDLE openExisting(const std::wstring &path, DWORD access)
{
    return CreateFileW(path.c_str(),
                       access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr,
                       OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

bool isRegularFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info)
           && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file a link leads to, so that saving through a link replaces its target and keeps the link.
QString followLinks(const QString &path)
{
    const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return path;
    const Handle file(openExisting(nativePath(path), 0));
    if (!file.isValid())
        return path;
    std::wstring final(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file.get(), final.data(), DWORD(final.size()), 0);
    if (length >= final.size()) {
        final.resize(length + 1);
        length = GetFinalPathNameByHandleW(file.get(), final.data(), DWORD(final.size()), 0);
    }
    if (length == 0 || length >= final.size())
        return path;
    final.resize(length);
    return fromNative(final.c_str());
}

// A staged file waits in a hidden folder of its own beside the target: nothing in there is a
// file of the target's folder, so a kill mid-save leaves nothing a listing counts. The staged
// file itself must not be hidden, as the mark would go along with it into its place. One folder
// per save, so no other copy of the program can take it away in the middle.
bool makeStagingFolder(const QString &targetFolder, QString *made)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        *made = targetFolder + QStringLiteral("/.lumidary-saving.")
                + QString::number(QRandomGenerator::global()->generate64(), 36);
        const std::wstring name = nativePath(*made);
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN);
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

// Another program that holds the file open (an editor, a backup, a virus scanner) makes Windows
// refuse to replace it, with error 5 or 32, for as long as it holds it; most let go within
// moments. Waiting helps only where the file is there and may be removed, held open or not.
// Returns the move's error, 0 once it is done; heldOpen tells that it was held to the end.
DWORD moveIntoPlace(const std::wstring &staged, const std::wstring &target, bool &heldOpen)
{
    heldOpen = false;
    const ULONGLONG deadline = GetTickCount64() + 2000;
    for (;;) {
        if (MoveFileExW(
                staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            return error;
        const HANDLE probe = CreateFileW(target.c_str(),
                                         DELETE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr,
                                         OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS,
                                         nullptr);
        if (probe != INVALID_HANDLE_VALUE)
            CloseHandle(probe);
        else if (GetLastError() != ERROR_SHARING_VIOLATION)
            return error;
        if (GetTickCount64() >= deadline) {
            heldOpen = true;
            return error;
        }
        Sleep(50);
    }
}

} // namespace

// The system's path for a file: absolute, with backslashes, and past MAX_PATH in the long form.
// Windows drops the trailing dots and spaces of the last name on every path but the long form,
// which takes the name as it stands; so the long form drops them too, and both name the same
// file. Only a file of exactly that name, made through the long form, is meant as it is spelt.
std::wstring nativePath(const QString &path)
{
    QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const qsizetype nameStart = native.lastIndexOf(QLatin1Char('\\')) + 1;
    qsizetype end = native.size();
    while (end > nameStart + 1
           && (native.at(end - 1) == QLatin1Char('.') || native.at(end - 1) == QLatin1Char(' ')))
        --end;
    if (end < native.size()) {
        const std::wstring verbatim = longForm(native).toStdWString();
        if (GetFileAttributesW(verbatim.c_str()) != INVALID_FILE_ATTRIBUTES)
            return verbatim;
    }
    if (native.size() < MAX_PATH - 12)
        return native.toStdWString();
    native.truncate(end);
    return longForm(native).toStdWString();
}

int errnoOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
        return EIO;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    default:
        return 0;
    }
}

bool exists(const QString &path)
{
    const Handle file(openExisting(nativePath(path), 0));
    return file.isValid() && isRegularFile(file.get());
}

Presence probe(const QString &path)
{
    Presence presence;
    const QFileInfo info(path);
    if (info.exists()) {
        presence.state = Presence::Present;
        presence.regular = info.isFile();
        presence.folder = info.isDir();
    }
    return presence;
}

ReadResult readFile(const QString &path, const ReadOptions &options)
{
    ReadResult result;
    if (!options.followLinks) {
        const QFileInfo info(path);
        if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile()) {
            result.failure = failureAt(path, Failure::NotRegularFile);
            return result;
        }
    }
    const Handle file(openExisting(nativePath(path), GENERIC_READ));
    if (!file.isValid()) {
        result.failure = lastFailure(path);
        return result;
    }
    if (!isRegularFile(file.get())) {
        result.failure = failureAt(path, Failure::NotRegularFile);
        return result;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) {
        result.failure = lastFailure(path);
        return result;
    }
    if (size.QuadPart > options.maxSize) {
        result.failure = failureAt(path, Failure::TooLarge);
        return result;
    }
    // The size may change while reading; what ReadFile gives up to the bound is the file, and one
    // byte past the bound tells a file that grew beyond it.
    QByteArray bytes(qsizetype(size.QuadPart), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > options.maxSize) {
                result.failure = failureAt(path, Failure::TooLarge);
                return result;
            }
            bytes.resize(qMin<qsizetype>(options.maxSize + 1, bytes.size() + 65536));
        }
        DWORD got = 0;
        const DWORD wanted = DWORD(qMin<qsizetype>(bytes.size() - filled, 1 << 30));
        if (!ReadFile(file.get(), bytes.data() + filled, wanted, &got, nullptr)) {
            result.failure = lastFailure(path);
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    result.bytes = std::move(bytes);
    result.ok = true;
    return result;
}

static WriteResult writeBytes(const QString &path,
                              const ByteSource &source,
                              const std::function<void()> &beforePlacing)
{
    WriteResult result;
    const auto fail = [&](const Failure &failure) {
        result.failure = failure;
        return result;
    };

    const QString target = followLinks(path);
    const std::wstring targetName = nativePath(target);
    DWORD keep = FILE_ATTRIBUTE_NORMAL;
    const DWORD old = GetFileAttributesW(targetName.c_str());
    if (old != INVALID_FILE_ATTRIBUTES) {
        const Handle there(openExisting(targetName, 0));
        if (there.isValid() && !isRegularFile(there.get()))
            return fail(failureAt(path, Failure::NotRegularFile));
        if (old & FILE_ATTRIBUTE_READONLY)
            return fail(failureAt(path, Failure::SystemError, EACCES));
        // The replaced file's marks stay with the name, as its permissions do elsewhere.
        keep = old
               & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                  | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (keep == 0)
            keep = FILE_ATTRIBUTE_NORMAL;
    }

    QString stagingFolder;
    if (!makeStagingFolder(QFileInfo(target).path(), &stagingFolder))
        return fail(lastFailure(path));
    const std::wstring staging = nativePath(stagingFolder);
    const std::wstring stagingName
        = nativePath(stagingFolder + QLatin1Char('/') + QFileInfo(target).fileName());
    const HANDLE created
        = CreateFileW(stagingName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, keep, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        RemoveDirectoryW(staging.c_str());
        return fail(systemFailure(path, error));
    }
    Handle file(created);
    const auto abandon = [&](DWORD error) {
        file.close();
        DeleteFileW(stagingName.c_str());
        RemoveDirectoryW(staging.c_str());
        return fail(systemFailure(path, error));
    };

    DWORD error = ERROR_SUCCESS;
    bool tooLarge = false;
    qint64 size = 0;
    const bool made = source([&](QByteArrayView piece) {
        size += piece.size();
        if (size > maxFileSize) {
            tooLarge = true;
            return false;
        }
        for (qsizetype written = 0; written < piece.size();) {
            DWORD put = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(piece.size() - written, 1 << 30));
            if (!WriteFile(file.get(), piece.data() + written, chunk, &put, nullptr)) {
                error = GetLastError();
                return false;
            }
            written += put;
        }
        return true;
    });
    if (error != ERROR_SUCCESS)
        return abandon(error);
    if (tooLarge || !made) {
        file.close();
        DeleteFileW(stagingName.c_str());
        RemoveDirectoryW(staging.c_str());
        return tooLarge ? fail(failureAt(path, Failure::TooLarge)) : result;
    }
    // On the disk before it takes the name, so a power cut never leaves the name on a hole.
    if (!FlushFileBuffers(file.get()))
        return abandon(GetLastError());
    if (!file.close())
        return abandon(GetLastError());
    if (beforePlacing)
        beforePlacing();
    bool heldOpen = false;
    if (const DWORD error = moveIntoPlace(stagingName, targetName, heldOpen)) {
        DeleteFileW(stagingName.c_str());
        RemoveDirectoryW(staging.c_str());
        // wording/ says ETXTBSY, a file in use, as open in another program.
        return fail(heldOpen ? failureAt(path, Failure::SystemError, ETXTBSY)
                             : systemFailure(path, error));
    }
    RemoveDirectoryW(staging.c_str());
    result.ok = true;
    return result;
}

WriteResult writeFile(const QString &path, const QList<QByteArrayView> &pieces)
{
    QByteArray bytes;
    for (const QByteArrayView piece : pieces)
        bytes += piece;
    return writeFile(path, bytes);
}

WriteResult writeFile(const QString &path, const QByteArray &bytes)
{
    return writeBytes(path, [&bytes](const auto &put) { return put(bytes); }, {});
}

WriteResult
writeFile(const QString &path, const ByteSource &source, const std::function<void()> &beforePlacing)
{
    return writeBytes(path, source, beforePlacing);
}

Failure removeFile(const QString &path)
{
    const std::wstring name = nativePath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastFailure(path);
    // A junction, a symbolic link or any other reparse point leads elsewhere.
    if (attributes
        & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return failureAt(path, Failure::NotRegularFile);
    if (seams::removing) {
        if (const int error = seams::removing(path))
            return failureAt(path, Failure::SystemError, error);
    }
    if (!DeleteFileW(name.c_str()))
        return lastFailure(path);
    return {};
}

QStringList visibleFiles(const QString &folder)
{
    QStringList names;
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                          | FILE_ATTRIBUTE_DEVICE;
    forEachFolderEntry(folder, [&](const QString &name, const WIN32_FIND_DATAW &entry) {
        if (!(entry.dwFileAttributes & skipped))
            names.append(name);
    });
    return names;
}

} // namespace store
