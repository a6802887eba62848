#include "Application.h"

#include "Controls.h"

#include <QApplication>
#include <QIcon>

namespace shell {

void prepareApplication(QApplication &app)
{
    app.setQuitOnLastWindowClosed(false);
    app.setApplicationName(QStringLiteral("Lumidary"));
    app.setWindowIcon(QIcon(QStringLiteral(":/resources/lumidary.png")));
    installFontSubstitutes();
}

} // namespace shell
