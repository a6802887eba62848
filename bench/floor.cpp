#include <QApplication>
#include <QLabel>
#include <QWidget>

// The least a Qt Widgets program does to show a window: what start-up is measured against.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(297, 244);
    QLabel label(QStringLiteral("Lumidary"), &window);
    label.move(16, 80);
    window.show();
    return app.exec();
}
