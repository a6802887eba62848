#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

// What the screens share of their controls: twips, the free text Tag, colours and the text box.
namespace shell {

inline constexpr int twipsPerPixel = 15;

inline int px(int twips)
{
    return (twips + twipsPerPixel / 2) / twipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return {px(left), px(top), px(width), px(height)};
}

inline void place(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

// A colour written &H00BBGGRR&.
inline QColor bgr(quint32 value)
{
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

inline const QColor white = bgr(0x00FFFFFF);
inline const QColor black = bgr(0x00000000);

// The system window and window-text colours, as a freshly loaded menu label shows them: the
// background and text of text boxes and lists.
QColor systemWindowColour();
QColor systemWindowTextColour();

void setBackColor(QWidget *control, const QColor &colour);
void setForeColor(QWidget *control, const QColor &colour);
QColor backColor(const QWidget *control);
QColor foreColor(const QWidget *control);

void setTag(QObject *control, const QString &value);
QString tag(const QObject *control);

// The screen's default font, and the fonts the layouts name; substitutes stand in on systems
// without them.
QFont msSansSerif(bool bold = false);
QFont arialNarrow(qreal pointSize);
void installFontSubstitutes();

// Tells clicks from the other mouse events of a control: the left button released over the
// control. The second press of a double-click is a double-click, which has no handler, so its
// release is no click.
class ClickWatch
{
public:
    bool isClick(const QWidget *control, const QEvent *event);

private:
    bool m_secondPress = false;
};

template<class T>
T *control(QWidget *screen, const QString &name)
{
    return screen ? screen->findChild<T *>(name) : nullptr;
}

} // namespace shell
