#include "Controls.h"

#include <QApplication>
#include <QFont>
#include <QMouseEvent>
#include <QPalette>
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
        m_secondPress = type == QEvent::MouseButtonDblClick;
        return false;
    }
    return !std::exchange(m_secondPress, false)
           && control->rect().contains(mouse->position().toPoint());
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
    QFont font(QStringLiteral("MS Sans Serif"));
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
    QFont font(QStringLiteral("Arial Narrow"));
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

} // namespace shell
