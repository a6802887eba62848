#pragma once

#include <cerrno>

// What the store's POSIX files share of the system's calls.
namespace store {

// A call again while a signal cuts it short (EINTR), so that no caller takes an interruption for
// a failure of the file.
template<class Call>
auto retryOnInterrupt(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

} // namespace store
