#pragma once

#include "store/Files.h"

#include <QString>

// The words the user reads when a file operation fails: every kind of failure is worded here.
namespace wording {

// What happened to the file, as the middle of a message: "нет места на диске", say.
QString failureReason(const store::Failure &failure);
// The system's error number in Russian; numbers without words of ours keep the system's own.
QString systemErrorText(int error);

// A save that was refused or failed: the screen and its text stay as they were.
QString saveFailureText(const store::Failure &failure);
// A read or a listing that failed: the program cannot go on.
QString readFailureText(const store::Failure &failure);

// Whether to write over a file that changed or went away since the screen loaded it.
QString overwriteQuestion(const QString &path, bool gone);

} // namespace wording
