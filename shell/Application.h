#pragma once

#include <QFuture>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QApplication;
class QObject;
class QWidget;

namespace shell {

// The start-up settings made before the application is built: how memory is handed out, and
// that the desktop's settings are not read (on Windows they are).
void startApplication();

// Reads the system's list of fonts on a pool thread: Qt reads it before the first text is drawn,
// and fontconfig's configuration alone takes about as long as building and mapping the main menu.
// Only the list is shared between threads (each loads its own faces). Nothing waits for it on the
// way to the event loop, so the window is exposed and its backing store made meanwhile; the first
// text drawn waits in Qt's font database, locked while the list is read. Made after the
// application and gone before it: the list is never read while the application object goes.
//
// Where the program's folder carries faces of its own (fonts/*.ttf, as the portable Linux folder
// does), the same task adds them once the list is read, and the first paint of any widget waits
// until it has: a face matched on the GUI thread before would stay in that thread's cache.
class FontListReading
{
public:
    FontListReading();
    ~FontListReading();
    FontListReading(const FontListReading &) = delete;
    FontListReading &operator=(const FontListReading &) = delete;

private:
    QFuture<QStringList> m_families;
    std::unique_ptr<QObject> m_firstPaintHold;
};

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
