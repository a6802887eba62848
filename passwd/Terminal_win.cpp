/*
 * Reads a line from the console or a pipe byte by byte, hiding what is typed when asked to.
 */
#include "Terminal.h"

#include "LineReader.h"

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
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    // GetConsoleMode fails on a pipe, so echoOff stays false and no mode is restored later.
    const bool echoOff = hidden && GetConsoleMode(input, &saved)
                         && SetConsoleMode(input, saved & ~DWORD(ENABLE_ECHO_INPUT));
    if (prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }

    const bool any = collectLine(
        [input](char &c) {
            DWORD got = 0;
            // A successful read of zero bytes is the end of input.
            return ReadFile(input, &c, 1, &got, nullptr) && got == 1;
        },
        buffer,
        size,
        tooLong);

    // The Enter typed was not echoed either, so the line is ended here.
    if (echoOff) {
        SetConsoleMode(input, saved);
        std::fputc('\n', stderr);
    }
    return any;
}

} // namespace terminal
