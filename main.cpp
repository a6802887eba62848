#include "screens/ScreenTable.h"
#include "shell/Application.h"
#include "shell/Controls.h"
#include "shell/Shell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QThread>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    shell::prepareApplication(app);
    // Reading the system's fonts takes longer than building and mapping the main menu; it runs
    // beside that, so the first frame finds the fonts ready. Started once the substitutes for
    // the named fonts are in place, which are not to change while it runs.
    const std::unique_ptr<QThread> fonts(QThread::create([] {
        QFontMetrics(shell::msSansSerif()).height();
        QFontMetrics(shell::msSansSerif(true)).height();
    }));
    fonts->start();
    shell::Shell shell;
    screens::registerScreens(shell);
    shell.Show(ScreenName::Form1);
    fonts->wait();
    // A failure while the first screen loaded has ended the program before its event loop ran.
    if (shell.hasEnded())
        return 1;
    return app.exec();
}
