#pragma once

#include "Controls.h"

#include <QLabel>
#include <QList>
#include <QObject>

#include <functional>

namespace shell {

// A screen's array of menu labels: bordered, centred items that act on a click and turn to
// inverse colours under the pointer. The pointer over a reset surface clears every item.
class MenuLabels : public QObject
{
    Q_OBJECT

public:
    using ClickHandler = std::function<void(int index)>;

    // The screen's background is a reset surface from the start.
    MenuLabels(QWidget *screen, ClickHandler onClick);

    // Item `index` at its twips; items may be added in any order of indexes.
    QLabel *add(int index, const QString &caption, int left, int top, int width, int height = 255);
    void addResetSurface(QWidget *surface);

    QLabel *item(int index) const { return m_items.value(index); }
    int count() const { return int(m_items.size()); }

    void highlight(int index);
    void clear();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_screen;
    ClickHandler m_onClick;
    QList<QLabel *> m_items;
    QList<QWidget *> m_resetSurfaces;
    ClickWatch m_clicks;
};

} // namespace shell
