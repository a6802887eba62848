#include "MenuLabels.h"

#include "Controls.h"
#include "Screen.h"

#include <QMouseEvent>

namespace shell {

MenuLabels::MenuLabels(QWidget *screen, ClickHandler onClick)
    : QObject(screen)
    , m_screen(screen)
    , m_onClick(std::move(onClick))
{
    addResetSurface(screen);
}

QLabel *MenuLabels::add(int index, const QString &caption, int left, int top, int width, int height)
{
    auto *label = new QLabel(caption, m_screen);
    label->setObjectName(QStringLiteral("Label1(%1)").arg(index));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setFocusPolicy(Qt::NoFocus);
    label->setMouseTracking(true);
    place(label, left, top, width, height);
    setBackColor(label, systemWindowColour());
    setForeColor(label, systemWindowTextColour());
    label->installEventFilter(this);
    if (m_items.size() <= index)
        m_items.resize(index + 1);
    m_items[index] = label;
    return label;
}

void MenuLabels::addResetSurface(QWidget *surface)
{
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    m_resetSurfaces.append(surface);
}

void MenuLabels::highlight(int index)
{
    for (int i = 0; i < m_items.size(); ++i) {
        QLabel *label = m_items.at(i);
        if (i != index) {
            setBackColor(label, white);
            setForeColor(label, black);
        } else {
            setBackColor(label, black);
            setForeColor(label, white);
        }
    }
}

void MenuLabels::clear()
{
    for (QLabel *label : std::as_const(m_items)) {
        setBackColor(label, white);
        setForeColor(label, black);
    }
}

bool MenuLabels::eventFilter(QObject *watched, QEvent *event)
{
    const int index = m_items.indexOf(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (index >= 0) {
            highlight(index);
            return true;
        }
        if (m_resetSurfaces.contains(watched)) {
            // Moves over other controls reach the background too; only its own area clears.
            const auto *surface = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!surface->childAt(mouse->position().toPoint()))
                clear();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (index >= 0 && m_clicks.isClick(m_items.at(index), event)) {
            // A click may come before the work the load left for after the first frame; that
            // work runs first, and the click is dropped if it ended the program.
            if (auto *screen = qobject_cast<Screen *>(m_screen); screen && !screen->finishLoad())
                return true;
            // The handler may close this screen; nothing here touches it afterwards.
            m_onClick(index);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shell
