#include "shell/Application.h"
#include "shell/Shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    shell::prepareApplication(app);
    shell::Shell screens;
    shell::registerScreens(screens);
    screens.Show(QStringLiteral("Form1"));
    // A failure while the first screen loaded has ended the program before its event loop ran.
    if (screens.hasEnded())
        return 1;
    return app.exec();
}
