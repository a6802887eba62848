#include "Screen.h"

#include "Controls.h"
#include "Shell.h"

#include <QCloseEvent>
#include <QPalette>

namespace shell {

Screen::Screen(Shell &shell, const QString &name)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_shell(shell)
    , m_name(name)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(msSansSerif());
    QPalette background = palette();
    background.setColor(QPalette::Window, white);
    setPalette(background);
    setAutoFillBackground(true);
}

void Screen::setDesign(const QString &caption, int widthTwips, int heightTwips)
{
    setWindowTitle(caption);
    setFixedSize(px(widthTwips), px(heightTwips));
}

void Screen::setDesign(
    const QString &caption, int widthTwips, int heightTwips, int leftTwips, int topTwips)
{
    setDesign(caption, widthTwips, heightTwips);
    // The geometry of a top-level widget is its client area, as the layouts give it.
    setGeometry(twipsRect(leftTwips, topTwips, widthTwips, heightTwips));
}

void Screen::closeEvent(QCloseEvent *event)
{
    // The user closed the visible screen: the program ends, and nothing is saved or asked.
    event->ignore();
    m_shell.End();
}

} // namespace shell
