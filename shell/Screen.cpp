#include "Screen.h"

#include "Accessible.h"
#include "Controls.h"
#include "Shell.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace shell {

namespace {

// The frame the window system last drew around a screen. Screens share one kind of frame, so the
// next screen is placed with it before its own is drawn.
QMargins lastFrame;

} // namespace

Screen::Screen(Shell &shell, const QString &name)
    : QWidget(nullptr,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_shell(shell)
    , m_name(name)
{
    installAccessibility();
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

void Screen::prepareShowing()
{
    if (isVisible() || m_shell.screen(m_name) != this)
        return;
    m_preparedUnseen = true;
    // The geometry is set by now, so the window is made where and as large as it will map.
    create();
    const qreal ratio = devicePixelRatioF();
    QImage unseen(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    unseen.setDevicePixelRatio(ratio);
    render(&unseen);
}

void Screen::redrawUnseen()
{
    if (m_preparedUnseen)
        prepareShowing();
}

void Screen::repaintOnceShown()
{
    // show() queues a repaint of every widget, which an expose that comes first (a window made
    // before it was shown) would leave for a second full frame; taken in now, they are part of
    // the first.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateLater);
    const QList<QWidget *> widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        QCoreApplication::sendPostedEvents(widget, QEvent::UpdateLater);
}

void Screen::act(const std::function<void()> &action)
{
    m_shell.act([this, &action] {
        // The work may end the program; a click that comes after it, or after the screen was
        // closed (held back while a save waited), acts no more.
        if (finishLoad())
            action();
    });
}

void Screen::actWhenIdle(std::function<void()> action, int delay)
{
    // Queued: the window is drawn first, and the question or work it opens never runs inside
    // another action.
    QTimer::singleShot(delay, this, [this, action = std::move(action)]() mutable {
        if (m_shell.screen(m_name) != this)
            return;
        bool ran = false;
        m_shell.act([&] {
            ran = true;
            action();
        });
        if (!ran && !m_shell.hasEnded())
            actWhenIdle(std::move(action), 100);
    });
}

void Screen::setStartFocus(QWidget *control)
{
    // Before the window is shown, this names the control that its activation gives the focus.
    (control ? control : this)->setFocus(Qt::OtherFocusReason);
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
    // A frame drawn unseen (prepareShowing()) has not reached the screen.
    if (!isVisible())
        return;
    if (!m_framed) {
        m_framed = true;
        // The frame is known once the window is on the desktop; a frame taller or wider than
        // the one expected may still push the window off the screen.
        QMetaObject::invokeMethod(
            this, [this] { keepOnScreen(); }, Qt::QueuedConnection);
    }
    if (m_afterFirstFrame && !m_finishQueued) {
        m_finishQueued = true;
        // Queued, so the frame reaches the screen before the work starts.
        QMetaObject::invokeMethod(
            this, [this] { finishLoad(); }, Qt::QueuedConnection);
    }
}

void Screen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        keepOnScreen();
}

void Screen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The screens have no taskbar button to bring them back by, so a window manager that
    // minimises one anyway would leave the program out of reach.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!(windowState() & Qt::WindowMinimized) || m_shell.screen(m_name) != this)
                    return;
                setWindowState(windowState() & ~Qt::WindowMinimized);
                raise();
                activateWindow();
            },
            Qt::QueuedConnection);
    }
}

void Screen::keepOnScreen()
{
    if (m_shell.screen(m_name) != this)
        return;
    QMargins frame = lastFrame;
    if (const QWindow *window = windowHandle(); window && window->isExposed()) {
        frame = window->frameMargins();
        lastFrame = frame;
    } else if (!testAttribute(Qt::WA_Moved)) {
        return; // the window system is yet to choose the place
    }
    const QRect client = geometry();
    const QRect outer = client.marginsAdded(frame);
    QScreen *on = QGuiApplication::screenAt(client.center());
    if (!on)
        on = screen();
    if (!on)
        return;
    const QRect room = on->availableGeometry();
    QPoint corner = outer.topLeft();
    // The far edges first, so a window larger than the room keeps its title bar in view.
    corner.rx() -= qMax(0, outer.right() - room.right());
    corner.ry() -= qMax(0, outer.bottom() - room.bottom());
    corner.rx() = qMax(corner.x(), room.left());
    corner.ry() = qMax(corner.y(), room.top());
    if (corner != outer.topLeft())
        setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), client.size()));
}

void Screen::closeEvent(QCloseEvent *event)
{
    // The user closed the visible screen: the program ends, and nothing is saved. Typed text no
    // save has written is lost that way, so the user is asked first.
    event->ignore();
    m_shell.closeBox(this);
}

} // namespace shell
