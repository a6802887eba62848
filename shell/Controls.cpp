#include "Controls.h"

#include <QApplication>
#include <QCache>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>

#include <utility>

namespace shell {

// The system window colour is the background of text boxes and lists, Qt's base colour; the
// window colour of Qt is the dialog face.
QColor systemWindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

QColor systemWindowTextColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Text);
}

void setBackColor(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

void setForeColor(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    control->setPalette(palette);
}

QColor backColor(const QWidget *control)
{
    return control->palette().color(QPalette::Active, QPalette::Window);
}

QColor foreColor(const QWidget *control)
{
    return control->palette().color(QPalette::Active, QPalette::WindowText);
}

bool ClickWatch::isClick(const QWidget *control, const QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<const QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (type != QEvent::MouseButtonRelease) {
        m_pressed = true;
        m_secondPress = type == QEvent::MouseButtonDblClick;
        return false;
    }
    // A release whose press was never seen here (dropped while an action ran, or made on the
    // screen before this one) is no click.
    return std::exchange(m_pressed, false) && !std::exchange(m_secondPress, false)
           && control->rect().contains(mouse->position().toPoint());
}

namespace {

bool isPressKey(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier
           && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
               || event->key() == Qt::Key_Space);
}

} // namespace

PushLabel::PushLabel(QWidget *parent, const QString &caption)
    : QLabel(parent)
{
    // A QLabel that takes the focus builds a text control with a document of its own for its
    // text (when the text is set, and when the label is polished or focused), which the main
    // menu's items paid for at start-up. Nothing here selects text or follows links, and plain
    // text draws the same pixels without one: the text comes before the focus policy, and
    // polishing and focusing leave QLabel's part out.
    setTextFormat(Qt::PlainText);
    setText(caption);
    // From the keyboard only: a click must leave the focus in the box the user is typing in.
    setFocusPolicy(Qt::TabFocus);
}

bool PushLabel::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        return QFrame::event(event);
    return QLabel::event(event);
}

void PushLabel::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
}

void PushLabel::keyPressEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QLabel::keyPressEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        m_keyDown = event->key();
}

void PushLabel::keyReleaseEvent(QKeyEvent *event)
{
    if (!isPressKey(event)) {
        QLabel::keyReleaseEvent(event);
        return;
    }
    // Only the key that went down here: the release of a key pressed on another screen or in a
    // message box is no press.
    if (!event->isAutoRepeat() && std::exchange(m_keyDown, 0) == event->key())
        press();
}

void PushLabel::focusOutEvent(QFocusEvent *event)
{
    m_keyDown = 0;
    QLabel::focusOutEvent(event);
}

void setTabOrder(const QList<QWidget *> &controls)
{
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

void setTag(QObject *control, const QString &value)
{
    control->setProperty("Tag", value);
}

QString tag(const QObject *control)
{
    return control->property("Tag").toString();
}

QFont msSansSerif(bool bold)
{
#ifdef Q_OS_WIN
    // "MS Sans Serif" is a bitmap face of a few fixed sizes, scaled coarsely above 100 %; its
    // TrueType face of the same design draws every glyph at every scale.
    const QString trueType = QStringLiteral("Microsoft Sans Serif");
    QFont font(QFontDatabase::hasFamily(trueType) ? trueType : QStringLiteral("MS Sans Serif"));
#else
    // Not installed here, the family would make the font database build several sorted lists of
    // fallbacks before it settles on the substitute; named directly, the same face is found at
    // once.
    QFont font(QStringLiteral("Liberation Sans"));
#endif
    font.setPointSizeF(8.25);
    font.setBold(bold);
    return font;
}

QFont arialNarrow(qreal pointSize)
{
#ifdef Q_OS_WIN
    QFont font(QStringLiteral("Arial Narrow"));
#else
    // As with the screens' face: the substitute named directly spares the lists of fallbacks.
    QFont font(QStringLiteral("Liberation Sans Narrow"));
#endif
    font.setPointSizeF(pointSize);
    return font;
}

void installFontSubstitutes()
{
    // Liberation's faces keep the metrics of the named ones, so the texts fit their labels.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"),
                              QStringLiteral("Liberation Sans Narrow"));
}

GroupFrame::GroupFrame(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
{}

QString colourKey(const QPalette &palette)
{
    QString key;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const QBrush &brush = palette.brush(QPalette::ColorRole(role));
        if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush)
            return {};
        key += QString::number(brush.color().rgba(), 16) + QLatin1Char(' ');
    }
    return key;
}

void GroupFrame::paintEvent(QPaintEvent *event)
{
    const QBrush background = palette().brush(backgroundRole());
    // Each widget given a colour has a palette of its own, so its cache key tells nothing of what
    // it holds: the colours do.
    const QString colours = colourKey(palette());
    if (!autoFillBackground() || isCheckable() || background.style() != Qt::SolidPattern
        || !background.isOpaque() || colours.isEmpty()) {
        QGroupBox::paintEvent(event);
        return;
    }
    // The pixels this paint goes into, and where in them the frame stands.
    QImage *pixels = nullptr;
    QPointF from;
    {
        const QPainter probe(this);
        QPaintDevice *target = probe.paintEngine() ? probe.paintEngine()->paintDevice() : nullptr;
        if (target && target->devType() == QInternal::Image) {
            pixels = static_cast<QImage *>(target);
            from = probe.deviceTransform().map(QPointF(0, 0));
        }
    }
    const qreal ratio = devicePixelRatioF();
    const QSizeF extent = QSizeF(size()) * ratio;
    // What is kept is pixels, so it must fall on whole ones.
    if (!pixels || from != QPointF(from.toPoint()) || extent != QSizeF(extent.toSize())) {
        QGroupBox::paintEvent(event);
        return;
    }
    QStyleOptionGroupBox look;
    initStyleOption(&look);
    const QString key = QStringLiteral("%1x%2+%3+%4@%5 %6 %7 %8 %9 %10 %11 %12 %13 %14 %15")
                            .arg(width())
                            .arg(height())
                            .arg(from.x())
                            .arg(from.y())
                            .arg(ratio)
                            .arg(int(pixels->format()))
                            .arg(int(look.state))
                            .arg(colours)
                            .arg(font().key(), style()->name())
                            .arg(int(look.textAlignment))
                            .arg(int(look.features))
                            .arg(look.textColor.rgba())
                            .arg(look.lineWidth)
                            .arg(look.text);
    // A few looks: the reader's frame, in an active window and not, at the scale shown.
    static QCache<QString, QImage> kept(8);
    if (const QImage *picture = kept.object(key)) {
        QPainter(this).drawImage(QRectF(rect()), *picture);
        return;
    }
    QGroupBox::paintEvent(event);
    // Only a paint of the shown window is kept: a picture of it taken elsewhere (render(),
    // grab()) may leave its background out. Drawn whole over its own background, and its
    // children not yet, the pixels there are the frame's alone, exactly as the style drew them.
    const QWidget *shown = window();
    const bool intoWindow
        = shown->isVisible() && pixels->size() == (QSizeF(shown->size()) * ratio).toSize();
    if (!intoWindow || !event->region().contains(rect()))
        return;
    auto *picture = new QImage(pixels->copy(QRect(from.toPoint(), extent.toSize())));
    picture->setDevicePixelRatio(ratio);
    kept.insert(key, picture);
}

} // namespace shell
