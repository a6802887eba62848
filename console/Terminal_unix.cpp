#include "Terminal.h"

#include "LineReader.h"

#include "store/Native_unix.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <termios.h>
#include <unistd.h>

namespace terminal {

namespace {

struct termios saved;
volatile std::sig_atomic_t echoOff = 0;

// Ctrl-C while the echo is off must not leave the user's terminal blind.
void restoreAndDie(int signal)
{
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

void writeText(std::FILE *stream, const char *utf8)
{
    std::fputs(utf8, stream);
    std::fflush(stream);
}

bool writeBytes(std::FILE *stream, const char *bytes, std::size_t size)
{
    const bool all = std::fwrite(bytes, 1, size, stream) == size;
    return std::fflush(stream) == 0 && all;
}

bool readLine(const char *prompt, bool hidden, char *buffer, std::size_t size, bool &tooLong)
{
    if (hidden && tcgetattr(STDIN_FILENO, &saved) == 0) {
        struct termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        std::signal(SIGINT, restoreAndDie);
        std::signal(SIGTERM, restoreAndDie);
        std::signal(SIGHUP, restoreAndDie);
        if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0)
            echoOff = 1;
    }
    // Only now that the echo is off: what the user types after the prompt stays unseen.
    if (prompt) {
        std::fputs(prompt, stderr);
        std::fflush(stderr);
    }

    // One byte at a time, so nothing of the password is left in a stdio buffer.
    const bool any = collectLine(
        [](char &c) {
            return store::retryOnInterrupt([&c] { return read(STDIN_FILENO, &c, 1); }) == 1;
        },
        buffer,
        size,
        tooLong);

    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        echoOff = 0;
        std::fputc('\n', stderr);
    }
    return any;
}

void holdOwnConsoleWindow() {}

} // namespace terminal
