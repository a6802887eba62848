#pragma once

#include <cstddef>

namespace terminal {

// Gathers one line, a byte at a time from readByte, into buffer without its line break (LF or
// CR LF) and NUL-terminated; the rest of a line too long for buffer is dropped and tooLong set.
// A NUL within the line would end the string there and cut the password short, so it stands as
// DEL, a control character that is refused like any other. Returns false at end of input with
// nothing read.
template<class ReadByte>
bool collectLine(ReadByte readByte, char *buffer, std::size_t size, bool &tooLong)
{
    tooLong = false;
    std::size_t length = 0;
    bool any = false;
    char c = 0;
    while (readByte(c)) {
        any = true;
        if (c == '\n')
            break;
        if (c == '\0')
            c = '\x7f';
        if (length + 1 < size)
            buffer[length++] = c;
        else
            tooLong = true;
    }
    c = 0;
    if (length > 0 && buffer[length - 1] == '\r')
        --length;
    buffer[length] = '\0';
    return any;
}

} // namespace terminal
