/*
 * Drives a screen's menu: draws its labels, keeps a single chosen look among items and icons, and
 * turns clicks, keys and presses into one clicked signal. Mouse moves, focus changes and arrow
 * keys arrive through the event filter installed on items, icons and reset surfaces. The look
 * follows the pointer directly and the keyboard through the reason carried by focus events, so
 * focus moved on the pointer's behalf does not repaint anything. Presses from any source meet in
 * act(), which hands them to the screen.
 */
#include "MenuLabels.h"

#include "Controls.h"
#include "Screen.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

#include <algorithm>

namespace shell {

namespace {

// Focus the keyboard moved; the pointer, a window coming to the front and a message box going
// away move the look nowhere.
bool byKeyboard(Qt::FocusReason reason)
{
    // MouseFocusReason, which followPointer() passes, is left out because highlight() or clear()
    // has already set the look by then.
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
           || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

} // namespace

MenuLabels::MenuLabels(QWidget *screen)
    : QObject(screen)
    , m_screen(screen)
{
    addResetSurface(screen);
}

PushLabel *
MenuLabels::add(int index, const QString &caption, int left, int top, int width, int height)
{
    auto *label = new PushLabel(m_screen, caption);
    label->setObjectName(QStringLiteral("Label1(%1)").arg(index));
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    label->setMouseTracking(true);
    place(label, left, top, width, height);
    setBackColor(label, systemWindowColour());
    setForeColor(label, systemWindowTextColour());
    label->installEventFilter(this);
    connect(label, &PushLabel::pressed, this, [this, index] { act(index); });
    // Indexes may come with gaps: adding index 2 first makes the list three long, with null at 0
    // and 1 until those items are added.
    if (m_items.size() <= index)
        m_items.resize(index + 1);
    m_items[index] = label;
    // Rebuilt at each add, since a new item's height on the screen, not its index, decides its
    // place.
    setTabOrder(inPlaceOrder());
    return label;
}

void MenuLabels::addResetSurface(QWidget *surface)
{
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
    m_resetSurfaces.append(surface);
}

void MenuLabels::addIcon(PushLabel *icon)
{
    // Both pictures are taken here, so the icon needs its pixmap before this call; one set later
    // is replaced when the look next changes.
    QImage inverse = icon->pixmap().toImage();
    inverse.invertPixels();
    m_icons.append({icon, icon->pixmap(), QPixmap::fromImage(inverse)});
    icon->installEventFilter(this);
}

void MenuLabels::setShortcut(int index, const QKeySequence &keys)
{
    auto *shortcut = new QShortcut(keys, m_screen);
    // A key held down saves once.
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, [this, index] { act(index); });
}

void MenuLabels::setTabOrderAfter(const QList<QWidget *> &controls)
{
    // Items are read at the moment of the call, and a later add() chains the items alone, so call
    // this after the last add().
    setTabOrder(controls + inPlaceOrder());
}

QList<QWidget *> MenuLabels::inPlaceOrder() const
{
    QList<QWidget *> order;
    for (PushLabel *label : m_items) {
        if (label)
            order.append(label);
    }
    // Items at the same height keep their index order: tops of 600, 300 and 300 for items 0, 1 and
    // 2 give 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [](const QWidget *a, const QWidget *b) {
        return a->y() < b->y();
    });
    return order;
}

// Repaints all items rather than tracking the previous one, so whichever looked chosen before
// turns plain. After this or clear(), items are black and white, no longer in the system colours
// add() gave them.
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
    for (Icon &icon : m_icons)
        invertIcon(icon, false);
}

void MenuLabels::clear()
{
    for (QLabel *label : std::as_const(m_items)) {
        setBackColor(label, white);
        setForeColor(label, black);
    }
    for (Icon &icon : m_icons)
        invertIcon(icon, false);
}

void MenuLabels::invertIcon(Icon &icon, bool inverse)
{
    // The pointer's moves come here again and again through highlight() and clear(); an icon
    // already in the wanted state is left untouched.
    if (icon.inverted == inverse)
        return;
    icon.inverted = inverse;
    icon.label->setPixmap(inverse ? icon.inverse : icon.plain);
    setBackColor(icon.label, inverse ? black : systemWindowColour());
}

void MenuLabels::act(int index)
{
    // The screen's slot may close it; nothing here touches it afterwards.
    if (auto *screen = qobject_cast<Screen *>(m_screen))
        screen->act([this, index] { emit clicked(index); });
}

bool MenuLabels::isItemOrIcon(const QWidget *widget) const
{
    return widget
           && (m_items.contains(widget)
               || std::any_of(m_icons.cbegin(), m_icons.cend(), [widget](const Icon &icon) {
                      return icon.label == widget;
                  }));
}

void MenuLabels::followPointer(QWidget *to)
{
    // Enter acts on what looks chosen. A box the user types in keeps the keys.
    QWidget *focus = m_screen->focusWidget();
    // With the focus on item 0 and the pointer over item 2, the focus goes to item 2. If the
    // screen itself or nothing has the focus, it stays so.
    if (focus != to && isItemOrIcon(focus))
        to->setFocus(Qt::MouseFocusReason);
}

bool MenuLabels::stepFocus(QWidget *from, int key)
{
    const QList<QWidget *> order = inPlaceOrder();
    if (order.isEmpty())
        return false;
    int at = order.indexOf(from);
    if (at < 0)
        at = key == Qt::Key_Down ? 0 : int(order.size()) - 1; // nothing focused yet
    else
        at = qBound(0, at + (key == Qt::Key_Down ? 1 : -1), int(order.size()) - 1);
    // The ends hold without wrapping: of four items, Down on the last stays at 3. The Tab reason
    // makes the resulting FocusIn highlight the item.
    order.at(at)->setFocus(Qt::TabFocusReason);
    return true;
}

bool MenuLabels::eventFilter(QObject *watched, QEvent *event)
{
    const int index = m_items.indexOf(watched);
    const auto icon = std::find_if(m_icons.begin(), m_icons.end(), [watched](const Icon &icon) {
        return icon.label == watched;
    });
    switch (event->type()) {
    case QEvent::MouseMove:
        if (index >= 0) {
            highlight(index);
            followPointer(m_items.at(index));
            return true;
        }
        if (m_resetSurfaces.contains(watched)) {
            // Moves over other controls reach the background too; only its own area clears.
            const auto *surface = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!surface->childAt(mouse->position().toPoint())) {
                clear();
                followPointer(m_screen);
            }
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (index >= 0 && m_clicks.isClick(m_items.at(index), event)) {
            act(index);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrows on the numeric keypad carry KeypadModifier and still count; with Shift, Ctrl or
        // Alt the key goes on to the widget.
        if ((key->key() != Qt::Key_Down && key->key() != Qt::Key_Up)
            || (key->modifiers() & ~Qt::KeypadModifier))
            break;
        if (index >= 0)
            return stepFocus(m_items.at(index), key->key());
        // The screen itself has the focus as it opens where no box takes it.
        if (watched == m_screen
            && (!m_screen->focusWidget() || m_screen->focusWidget() == m_screen))
            return stepFocus(nullptr, key->key());
        break;
    }
    case QEvent::FocusIn:
        if (!byKeyboard(static_cast<QFocusEvent *>(event)->reason()))
            break;
        if (index >= 0) {
            highlight(index);
        } else if (icon != m_icons.end()) {
            // Must come before the inversion, as it turns every icon plain, this one included.
            clear();
            invertIcon(*icon, true);
        }
        break;
    case QEvent::FocusOut: {
        if (index < 0 && icon == m_icons.end())
            break;
        // Qt has already recorded the new focus widget when FocusOut arrives. A step from item to
        // item therefore clears nothing here, and the FocusIn that follows moves the look.
        if (!byKeyboard(static_cast<QFocusEvent *>(event)->reason()))
            break;
        // The keyboard took the focus to a box or the list: no item is the one to press now.
        if (!isItemOrIcon(QApplication::focusWidget()))
            clear();
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace shell
