#pragma once

#include <QByteArray>
#include <QString>

class QApplication;
class QWidget;

namespace shell {

// What the program sets once before its first screen: the font stand-ins,
// the light system colours the screens were drawn with, and that closing a tool window does not
// end the program behind the shell's back.
void prepareApplication(QApplication &app);

// Gives every window the program icon once the first screen's first frame is on the desktop (at
// once without a first screen).
void setWindowIconAfterFirstFrame(QWidget *firstScreen);

// Once the first screen's first frame is on the desktop, removes what killed saves left behind
// (store::sweepLeftovers()) and points the desktop entry beside the program back at this
// program file if the folder was moved or copied.
void refreshDesktopEntryAfterFirstFrame(QWidget *firstScreen);

// The desktop entry with its program (and an icon beside that program) moved to programFile and
// the icon beside it; empty when the entry already names programFile or names no lumidary
// program by its path.
QByteArray desktopEntryPointedAt(const QByteArray &entry, const QString &programFile);

// Rewrites folder/lumidary.desktop atomically when it names another lumidary program file than
// programFile, which lies in folder; writes nothing otherwise, and nothing through a link or
// into a file larger than an entry. True when it rewrote the entry.
bool refreshDesktopEntry(const QString &folder, const QString &programFile);

} // namespace shell
