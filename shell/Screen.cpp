#include "Screen.h"

#include "Controls.h"
#include "Shell.h"

#include <QCloseEvent>
#include <QPalette>

#include <utility>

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

void Screen::afterFirstFrame(std::function<void()> work)
{
    m_afterFirstFrame = std::move(work);
}

bool Screen::finishLoad()
{
    // Taken first: the work may close this screen, or ask for finishLoad() itself.
    const std::function<void()> work = std::exchange(m_afterFirstFrame, nullptr);
    if (work && m_shell.screen(m_name) == this)
        work();
    return m_shell.screen(m_name) == this;
}

Screen *Screen::goTo(const QString &next)
{
    Screen *shown = m_shell.Show(next);
    m_shell.Close(m_name);
    return shown;
}

void Screen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_afterFirstFrame && !m_finishQueued) {
        m_finishQueued = true;
        // Queued, so the frame reaches the screen before the work starts.
        QMetaObject::invokeMethod(
            this, [this] { finishLoad(); }, Qt::QueuedConnection);
    }
}

void Screen::closeEvent(QCloseEvent *event)
{
    // The user closed the visible screen: the program ends, and nothing is saved or asked.
    event->ignore();
    m_shell.End();
}

} // namespace shell
