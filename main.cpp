#include "screens/ScreenTable.h"
#include "shell/Application.h"
#include "shell/Screen.h"
#include "shell/Shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    shell::prepareApplication(app);
    shell::Shell shell;
    screens::registerScreens(shell);
    shell.Show(ScreenName::Form1);
    // A failure while the first screen loaded has ended the program before its event loop ran.
    if (shell.hasEnded())
        return 1;
    shell::refreshDesktopEntryAfterFirstFrame(shell.screen(ScreenName::Form1));
    return app.exec();
}
