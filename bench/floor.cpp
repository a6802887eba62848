#include <QApplication>
#include <QLabel>
#include <QWidget>

// The least a Qt Widgets program does to show a window: what start-up is measured against. Like
// the program it leaves the desktop's theme out (a GTK theme alone costs more than the whole
// window), so that both do the same work on every desktop.
int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    QApplication::setDesktopSettingsAware(false);
#endif
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(297, 244);
    QLabel label(QStringLiteral("Lumidary"), &window);
    label.move(16, 80);
    window.show();
    return app.exec();
}
