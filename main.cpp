#include "screens/ScreenTable.h"
#include "shell/Application.h"
#include "shell/Screen.h"
#include "shell/Shell.h"
#include "store/Worker.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFuture>
#include <QStringList>

int main(int argc, char *argv[])
{
    shell::startApplication();
    QApplication app(argc, argv);
    // Before the first text is drawn Qt reads the system's list of fonts (fontconfig's
    // configuration first), which takes longer than building and mapping the main menu; a pool
    // thread reads it meanwhile. Only the list is shared between threads (each loads its own
    // faces), so only the list is read there. Started before QApplication is built, the same work
    // slowed the building down by more than it gained.
    QFuture<QStringList> fonts
        = store::startReading<QStringList>([] { return QFontDatabase::families(); });
    shell::prepareApplication(app);
    shell::Shell shell;
    screens::registerScreens(shell);
    shell.Show(ScreenName::Form1);
    // Waited for here, so that the list is never read while the application object goes.
    fonts.waitForFinished();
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
