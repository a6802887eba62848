#pragma once

#include <QString>

namespace shell {
class Shell;
} // namespace shell

// The names the screens go by, as they ask the shell to show and close each other.
namespace ScreenName {
inline const QString Form1 = QStringLiteral("Form1");
inline const QString PassForm = QStringLiteral("PassForm");
inline const QString addnote = QStringLiteral("addnote");
inline const QString news = QStringLiteral("news");
inline const QString readnote = QStringLiteral("readnote");
inline const QString EditNote = QStringLiteral("EditNote");
inline const QString lumidary = QStringLiteral("lumidary");
} // namespace ScreenName

namespace screens {

// Every screen of the program, by name.
void registerScreens(shell::Shell &shell);

} // namespace screens
