#pragma once

#include "store/Files.h"
#include "store/Password.h"

#include <QString>

// The words the user reads when a file operation fails: every kind of failure is worded here,
// and the few other refusals and questions the screens, the shell and the console programs share.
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

// Whether to end the program though a screen holds text that was typed and not saved.
QString closeUnsavedQuestion();

// Whether to put back in the box what the screen held when the program last ended unsaved.
QString draftQuestion();

// A find that met nothing, and how many day files it could not read on its way.
QString notFoundText(const QString &what, int unreadable);

// The diary and its settings lie in the program's folder: without it the diary does not start.
QString programFolderUnknownText();
// The password program finds the settings beside itself unless it is told where they are.
QString settingsFolderUnknownText();

// The diary's console tool finds the diary beside itself unless it is told where it is.
QString diaryFolderUnknownText();

// Why the password screen cannot open the diary, and the command that sets the password.
QString noPasswordText(const store::PasswordHash &setting,
                       const QString &passwdCommand,
                       bool emptyPassword = false);

} // namespace wording
