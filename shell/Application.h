#pragma once

#include <QList>

#include <functional>

class QApplication;
class QWidget;

namespace shell {

// The start-up settings made before the application is built: how memory is handed out, and
// that the desktop's settings are not read (on Windows they are).
void startApplication();

// What the program sets once before its first screen: the font stand-ins,
// the light system colours the screens were drawn with, and that closing a tool window does not
// end the program behind the shell's back.
void prepareApplication(QApplication &app);

// Runs each step of work in turn from the event loop once the first screen's first frame is on
// the desktop; at once without a first screen.
void afterFirstFrame(QWidget *firstScreen, const QList<std::function<void()>> &work);

// What runs after the first frame: gives every window the program icon; removes what killed
// saves left behind (store::sweepLeftovers()); points the desktop entry beside the program back
// at this program file if the folder was moved or copied; removes the versions older than
// lumidary.ini keeps them, off the GUI thread.
void setProgramIcon();
void sweepLeftovers();
void removeOldVersions();
void pointDesktopEntryHere();

// The program icon after the first screen's first frame (at once without a first screen).
void setWindowIconAfterFirstFrame(QWidget *firstScreen);

} // namespace shell
