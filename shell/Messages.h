#pragma once

#include "store/Store.h"

#include <QString>

// The words the user reads when a file operation fails.
namespace shell {

// A save that was refused or failed: the screen and its text stay as they were.
QString saveFailureText(const store::Failure &failure);
// A read or a listing that failed: the program cannot go on.
QString readFailureText(const store::Failure &failure);

} // namespace shell
