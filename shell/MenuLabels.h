#pragma once

#include "Controls.h"

#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPixmap>

namespace shell {

// A screen's array of menu labels: bordered, centred items that act on a click and turn to
// inverse colours under the pointer. The pointer over a reset surface clears every item.
//
// The items are push labels: Enter, Space and a screen reader's press act as a click does; Down
// and Up step between them in their places from top to bottom, as Tab does; an item the keyboard
// gave the focus looks as under the pointer, and only one item of a screen looks so at a time.
// While the keyboard is on the items, the pointer takes it along to the item it inverts.
class MenuLabels : public QObject
{
    Q_OBJECT

public:
    // The screen's background is a reset surface from the start.
    explicit MenuLabels(QWidget *screen);

    // Item `index` at its twips; items may be added in any order of indexes.
    PushLabel *
    add(int index, const QString &caption, int left, int top, int width, int height = 255);
    void addResetSurface(QWidget *surface);
    // A push label outside the array (the reader's edit icon) that shares the items' focus look:
    // inverse while the keyboard gave it the focus, plain again when an item takes the look.
    void addIcon(PushLabel *icon);
    // Keys that do what a click on the item does, while the screen is the active window.
    void setShortcut(int index, const QKeySequence &keys);

    // Tab goes through these controls, then through the items from top to bottom.
    void setTabOrderAfter(const QList<QWidget *> &controls);
    // The items in their places, from top to bottom.
    QList<QWidget *> inPlaceOrder() const;

    PushLabel *item(int index) const { return m_items.value(index); }
    int count() const { return int(m_items.size()); }

    void highlight(int index);
    void clear();

signals:
    // An item was pressed, and the screen's action runs: emitted from within Screen::act(), so
    // never while another action of the program runs.
    void clicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Icon
    {
        PushLabel *label;
        QPixmap plain;
        QPixmap inverse;
        bool inverted = false;
    };

    // Emits clicked() as the screen's action, as a click, a key or a screen reader asks.
    void act(int index);
    void invertIcon(Icon &icon, bool inverse);
    bool stepFocus(QWidget *from, int key);
    bool isItemOrIcon(const QWidget *widget) const;
    // The keyboard's choice goes where the pointer took the look (to the screen itself where it
    // cleared it), so that Enter and Space act on the item that looks chosen.
    void followPointer(QWidget *to);

    QWidget *m_screen;
    QList<PushLabel *> m_items;
    QList<Icon> m_icons;
    QList<QWidget *> m_resetSurfaces;
    ClickWatch m_clicks;
};

} // namespace shell
