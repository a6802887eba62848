#include "Terminal.h"

#include <cstdio>
#include <io.h>
#include <windows.h>

// The console counterpart of the POSIX terminal calls, for Windows builds.
namespace terminal {

bool inputIsTerminal()
{
    return _isatty(_fileno(stdin)) != 0;
}

bool readLine(const char *prompt, bool hidden, char *buffer, std::size_t size, bool &tooLong)
{
    tooLong = false;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const bool echoOff = hidden && GetConsoleMode(input, &saved)
                         && SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    if (prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }

    std::size_t length = 0;
    bool any = false;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(input, &c, 1, &got, nullptr) && got == 1) {
        any = true;
        if (c == '\n')
            break;
        if (length + 1 < size)
            buffer[length++] = c;
        else
            tooLong = true;
    }
    c = 0;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    buffer[length] = '\0';

    if (echoOff) {
        SetConsoleMode(input, saved);
        std::fputc('\n', stderr);
    }
    return any;
}

} // namespace terminal
