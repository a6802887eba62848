#include "screens/ScreenTable.h"
#include "shell/Application.h"
#include "shell/Screen.h"
#include "shell/Shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    shell::startApplication();
    QApplication app(argc, argv);
    // Not before the application is built: a thread running beside its constructor slowed the
    // constructor down by about what the list gained, as each change to the memory map while the
    // platform plugin loads then has to reach that thread's processor too.
    const shell::FontListReading fonts;
    shell::prepareApplication(app);
    shell::Shell shell;
    screens::registerScreens(shell);
    shell.Show(ScreenName::Form1);
    // A failure while the first screen loaded has ended the program before its event loop ran.
    if (shell.hasEnded())
        return 1;
    shell::afterFirstFrame(shell.screen(ScreenName::Form1),
                           {shell::sweepLeftovers,
                            shell::removeOldVersions,
                            shell::pointDesktopEntryHere,
                            shell::setProgramIcon});
    return app.exec();
}
