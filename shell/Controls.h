#pragma once

#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPalette>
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

// Tells clicks from the other mouse events of a control: the left button pressed on the control
// and released over it. The second press of a double-click is a double-click, which has no
// handler, so its release is no click.
class ClickWatch
{
public:
    bool isClick(const QWidget *control, const QEvent *event);

private:
    bool m_pressed = false;
    bool m_secondPress = false;
};

// A label that acts like a push button for the keyboard and for screen readers: it takes the
// focus, and Enter or Space on it emit pressed() once, as the press action of its accessible
// interface does. A key held down acts once, when it is let go, so that its repeats never reach
// the screen it opens. Its text is plain, and it is drawn as an unfocused label draws plain text.
class PushLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PushLabel(QWidget *parent, const QString &caption = QString());

    void press() { emit pressed(); }

signals:
    void pressed();

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_keyDown = 0;
};

// What a style may draw with: every colour of the palette's current group. Empty where a brush
// is more than a colour.
QString colourKey(const QPalette &palette);

// A group box that keeps its picture: the style draws its frame from an image scaled in nine
// pieces at every paint, the most the reader's frame costs. Over a background of its own that
// is opaque, the window's pixels it was first drawn into are kept for its look (size, place,
// scale, title, font, palette, state) and copied on later paints; otherwise it is drawn as any
// group box.
class GroupFrame : public QGroupBox
{
public:
    GroupFrame(const QString &title, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Tab and Shift+Tab go round these controls in this order.
void setTabOrder(const QList<QWidget *> &controls);

} // namespace shell
