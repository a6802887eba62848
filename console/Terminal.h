#pragma once

#include <cstddef>
#include <cstdio>

// The few terminal calls the console programs need, kept apart from everything else: the POSIX
// ones in Terminal_unix.cpp, the Windows ones in Terminal_win.cpp.
namespace terminal {

bool inputIsTerminal();

// Writes UTF-8 text to stdout or stderr as the terminal shows it.
void writeText(std::FILE *stream, const char *utf8);

// Writes size bytes as they are to stdout or stderr; where the stream is a terminal (a Windows
// console), as UTF-8 text it shows. False when the system did not take them all.
bool writeBytes(std::FILE *stream, const char *bytes, std::size_t size);

// Reads one line from standard input into buffer, without its line break and NUL-terminated.
// With hidden set, the terminal does not echo it. Returns false at end of input with nothing
// read; tooLong tells that the line did not fit and the rest of it was dropped.
bool readLine(const char *prompt, bool hidden, char *buffer, std::size_t size, bool &tooLong);

// Where the program's console window is its own and closes when it ends (Windows, started from
// Explorer), says so and waits for Enter, so that what it printed can be read. Elsewhere it
// returns at once: the terminal or console belongs to whoever started the program.
void holdOwnConsoleWindow();

} // namespace terminal
