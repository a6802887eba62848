#include "Controls.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QVariant>

namespace shell {

QColor systemWindowColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Window);
}

QColor systemWindowTextColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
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
    QFont font(QStringLiteral("MS Sans Serif"));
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
