#include "StaticTextBox.h"

#include <QEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace shell {

namespace {

// What a text box leaves around its text.
constexpr qreal documentMargin = 4;

} // namespace

StaticTextBox::StaticTextBox(QWidget *parent, const QString &name, const QString &crLfText)
    : QFrame(parent)
    , m_text(QString(crLfText).replace(QLatin1String("\r\n"), QLatin1String("\n")))
{
    setObjectName(name);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

void StaticTextBox::resizeEvent(QResizeEvent *event)
{
    m_lines.clear();
    QFrame::resizeEvent(event);
}

void StaticTextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        m_lines.clear();
    QFrame::changeEvent(event);
}

void StaticTextBox::layOut()
{
    const qreal width = contentsRect().width() - 2 * documentMargin;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QStringView line : QStringView(m_text).split(u'\n')) {
        auto layout = std::make_unique<QTextLayout>(line.toString(), font(), this);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
            row.setLeadingIncluded(true);
            row.setLineWidth(width);
            row.setPosition(QPointF(documentMargin, height));
            height += row.height();
            if (row.leading() < 0)
                height += std::ceil(row.leading());
        }
        layout->endLayout();
        m_lines.push_back(std::move(layout));
    }
}

void StaticTextBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_lines.empty())
        layOut();
    const QRect inside = contentsRect();
    QPainter painter(this);
    // The text box's viewport is a widget of its own that fills its place in front of the frame:
    // at a fractional scale the frame's inner edge lies under it.
    painter.fillRect(inside & event->rect(), palette().brush(QPalette::Base));
    painter.translate(inside.topLeft());
    // As the text box clips its lines: within its viewport, and short of its right margin.
    QRect drawn = event->rect().translated(-inside.topLeft()) & QRect(QPoint(), inside.size());
    drawn.setRight(std::min(drawn.right(), int(inside.width() - documentMargin + 1)));
    painter.setClipRect(drawn);
    painter.setPen(palette().text().color());
    QPointF at(0, documentMargin);
    for (const auto &line : m_lines) {
        if (at.y() > inside.height())
            break;
        line->draw(&painter, at, {}, drawn);
        at.ry() += line->boundingRect().bottom();
    }
}

} // namespace shell
