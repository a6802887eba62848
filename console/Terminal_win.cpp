#include "Terminal.h"

#include "LineReader.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The console counterpart of the POSIX terminal calls. A console gives UTF-16, which is handed
// on as UTF-8, the encoding of every other input; a pipe gives its bytes as they are, unless
// they are not UTF-8: cmd pipes what echo writes in the console's code page.
namespace terminal {

namespace {

HANDLE input = INVALID_HANDLE_VALUE;
DWORD savedMode = 0;
volatile LONG echoOff = 0;

bool isConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

HANDLE handleOf(std::FILE *stream)
{
    return GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The console's input or output itself (CONIN$, CONOUT$), whatever the standard handles were
// redirected to.
HANDLE openConsole(const wchar_t *name)
{
    return CreateFileW(name,
                       GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr,
                       OPEN_EXISTING,
                       0,
                       nullptr);
}

// Ctrl-C, Ctrl-Break or a closed window while the echo is off must not leave the console
// blind: its mode outlives this program.
BOOL WINAPI restoreEcho(DWORD)
{
    if (InterlockedExchange(&echoOff, 0))
        SetConsoleMode(input, savedMode);
    return FALSE;
}

// UTF-8 of what the console gives, a character at a time.
class ConsoleBytes
{
public:
    ~ConsoleBytes() { SecureZeroMemory(m_bytes, sizeof m_bytes); }

    bool next(char &c)
    {
        if (m_at == m_count && !fill())
            return false;
        c = m_bytes[m_at++];
        return true;
    }

private:
    bool fill()
    {
        wchar_t units[2] = {};
        DWORD got = 0;
        if (!ReadConsoleW(input, units, 1, &got, nullptr) || got != 1)
            return false;
        int length = 1;
        if (IS_HIGH_SURROGATE(units[0])) {
            if (ReadConsoleW(input, units + 1, 1, &got, nullptr) && got == 1)
                length = 2;
        }
        m_count = WideCharToMultiByte(
            CP_UTF8, 0, units, length, m_bytes, int(sizeof m_bytes), nullptr, nullptr);
        SecureZeroMemory(units, sizeof units);
        m_at = 0;
        return m_count > 0;
    }

    char m_bytes[8] = {};
    int m_count = 0;
    int m_at = 0;
};

// A line that is not UTF-8, read again in the console's input code page and written as UTF-8
// in its place; it stays as it is without a console or where that code page cannot read it.
void fromConsoleCodePage(char *buffer, std::size_t size, bool &tooLong)
{
    const int length = int(std::strlen(buffer));
    const UINT codePage = GetConsoleCP();
    if (length == 0 || codePage == 0 || codePage == CP_UTF8
        || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer, length, nullptr, 0) > 0)
        return;
    wchar_t wide[64] = {};
    char utf8[256] = {};
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, buffer, length, wide, 64);
    const int bytes = units > 0 ? WideCharToMultiByte(
                          CP_UTF8, 0, wide, units, utf8, int(sizeof utf8), nullptr, nullptr)
                                : 0;
    if (bytes > 0 && std::size_t(bytes) < size) {
        std::memcpy(buffer, utf8, std::size_t(bytes));
        buffer[bytes] = '\0';
    } else if (bytes > 0) {
        // Longer than the buffer holds as UTF-8, so longer than any password the box takes.
        tooLong = true;
    }
    SecureZeroMemory(wide, sizeof wide);
    SecureZeroMemory(utf8, sizeof utf8);
}

} // namespace

bool inputIsTerminal()
{
    return isConsole(GetStdHandle(STD_INPUT_HANDLE));
}

void writeText(std::FILE *stream, const char *utf8)
{
    const HANDLE handle = handleOf(stream);
    if (!isConsole(handle)) {
        std::fputs(utf8, stream);
        std::fflush(stream);
        return;
    }
    const int length = int(std::strlen(utf8));
    std::wstring wide(std::size_t(length), L'\0');
    wide.resize(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8, length, wide.data(), length)));
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr);
}

bool writeBytes(std::FILE *stream, const char *bytes, std::size_t size)
{
    const HANDLE handle = handleOf(stream);
    if (isConsole(handle)) {
        writeText(stream, std::string(bytes, size).c_str());
        return true;
    }
    // A text-mode stream would write each LF as CR LF, and a CR LF as CR CR LF.
    std::fflush(stream);
    _setmode(_fileno(stream), _O_BINARY);
    const bool all = std::fwrite(bytes, 1, size, stream) == size;
    return std::fflush(stream) == 0 && all;
}

bool readLine(const char *prompt, bool hidden, char *buffer, std::size_t size, bool &tooLong)
{
    input = GetStdHandle(STD_INPUT_HANDLE);
    const bool console = isConsole(input);
    if (hidden && console && GetConsoleMode(input, &savedMode)) {
        SetConsoleCtrlHandler(restoreEcho, TRUE);
        if (SetConsoleMode(input, savedMode & ~DWORD(ENABLE_ECHO_INPUT)))
            InterlockedExchange(&echoOff, 1);
    }
    // Only now that the echo is off: what the user types after the prompt stays unseen.
    if (prompt)
        writeText(stderr, prompt);

    bool any = false;
    if (console) {
        ConsoleBytes bytes;
        any = collectLine([&bytes](char &c) { return bytes.next(c); }, buffer, size, tooLong);
    } else {
        any = collectLine(
            [](char &c) {
                DWORD got = 0;
                return ReadFile(input, &c, 1, &got, nullptr) && got == 1;
            },
            buffer,
            size,
            tooLong);
        fromConsoleCodePage(buffer, size, tooLong);
    }

    if (InterlockedExchange(&echoOff, 0)) {
        SetConsoleMode(input, savedMode);
        writeText(stderr, "\n");
    }
    return any;
}

void holdOwnConsoleWindow()
{
    // Only this process on a console with a window: nobody else's window, so it closes with this
    // program. A console without a window (a program without one started this one) is seen by
    // nobody, and input from elsewhere than the console means a program, not a user, runs it.
    DWORD processes[2] = {};
    const HWND window = GetConsoleWindow();
    if (GetConsoleProcessList(processes, 2) != 1 || !window || !IsWindowVisible(window)
        || !inputIsTerminal())
        return;
    const HANDLE in = openConsole(L"CONIN$");
    const HANDLE out = openConsole(L"CONOUT$");
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE) {
        const wchar_t line[] = L"\r\nНажмите Enter, чтобы закрыть это окно.";
        DWORD written = 0;
        WriteConsoleW(out, line, DWORD(std::size(line) - 1), &written, nullptr);
        // Keys pressed while the program worked are not the answer to this line.
        FlushConsoleInputBuffer(in);
        SetConsoleMode(in, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
        wchar_t typed[64];
        DWORD got = 0;
        while (ReadConsoleW(in, typed, DWORD(std::size(typed)), &got, nullptr) && got > 0
               && std::wstring_view(typed, got).find(L'\n') == std::wstring_view::npos) {
        }
        SecureZeroMemory(typed, sizeof typed);
    }
    if (in != INVALID_HANDLE_VALUE)
        CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
}

} // namespace terminal
