#include "StaticTextBox.h"

#include "Controls.h"
#include "TextBox.h"
#include "TextConversion.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextDocument>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace shell {

namespace {

// What a text box leaves around its text.
constexpr qreal documentMargin = 4;

} // namespace

StaticTextBox::StaticTextBox(QWidget *parent, const QString &name, const QString &crLfText)
    : QFrame(parent)
    , m_text(QString(crLfText).replace(QLatin1String("\r\n"), QLatin1String("\n")))
{
    // Laid out in the blocks and lines the text box's document would hold: a line's end before a
    // line separator is no trailing space, and a centred line shows it.
    convertForDocument(crLfText, true, [this](const QString &piece) { m_blocks += piece; });
    setObjectName(name);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
}

StaticTextBox::StaticTextBox(TextBox *box)
    : StaticTextBox(box->parentWidget(), box->objectName() + QLatin1String("StandIn"), box->Text())
{
    m_alignment = box->document()->defaultTextOption().alignment();
    m_scrollBar = box->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
    // An interface made for the box so far would read its empty document to a screen reader: the
    // next one asked for is made knowing the stand-in, and takes the text in first.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(box))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    m_box = box;
    m_standing = true;
    setFocusPolicy(box->focusPolicy());
    setAccessibleName(box->accessibleName());
    setGeometry(box->geometry());
    box->hide();
    stackUnder(box);
    // Whoever gives the box the keys gives them to the stand-in, which hands them on.
    box->setFocusProxy(this);
    // Next to the box in the order of the keys: the hidden box is passed over until it is in.
    QWidget::setTabOrder(box, this);
}

StaticTextBox *StaticTextBox::standInFor(const TextBox *box)
{
    if (!box->parentWidget())
        return nullptr;
    for (QObject *child : box->parentWidget()->children()) {
        auto *standIn = qobject_cast<StaticTextBox *>(child);
        if (standIn && standIn->m_standing && standIn->m_box == box)
            return standIn;
    }
    return nullptr;
}

void StaticTextBox::handOver()
{
    handOver(Qt::OtherFocusReason);
}

void StaticTextBox::handOver(Qt::FocusReason reason)
{
    if (!m_standing)
        return;
    m_standing = false;
    if (!m_box)
        return;
    m_box->setFocusProxy(nullptr);
    m_box->show();
    if (hasFocus())
        m_box->setFocus(reason);
    // Kept, hidden, for the rest of a press that began on it.
    hide();
}

bool StaticTextBox::event(QEvent *event)
{
    if (!m_box)
        return QFrame::event(event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (m_standing) {
            handOver(static_cast<QFocusEvent *>(event)->reason());
            return true;
        }
        break;
    case QEvent::Enter:
        // The pointer's look and the scroll bar's answer to it are the box's own.
        handOver();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        handOver();
        passOn(event);
        return true;
    default:
        break;
    }
    return QFrame::event(event);
}

void StaticTextBox::passOn(QEvent *event)
{
    const auto target = [this](QPointF at) {
        QWidget *under = m_box->childAt(at.toPoint());
        return under ? under : m_box.data();
    };
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        QWidget *to = target(wheel->position());
        QWheelEvent passed(to->mapFrom(m_box, wheel->position()),
                           wheel->globalPosition(),
                           wheel->pixelDelta(),
                           wheel->angleDelta(),
                           wheel->buttons(),
                           wheel->modifiers(),
                           wheel->phase(),
                           wheel->inverted(),
                           wheel->source(),
                           wheel->pointingDevice());
        QApplication::sendEvent(to, &passed);
        break;
    }
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        QWidget *to = target(menu->pos());
        QContextMenuEvent passed(
            menu->reason(), to->mapFrom(m_box, menu->pos()), menu->globalPos(), menu->modifiers());
        QApplication::sendEvent(to, &passed);
        break;
    }
    default: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        QWidget *to = target(mouse->position());
        QMouseEvent passed(mouse->type(),
                           to->mapFrom(m_box, mouse->position()),
                           mouse->globalPosition(),
                           mouse->button(),
                           mouse->buttons(),
                           mouse->modifiers(),
                           mouse->pointingDevice());
        QApplication::sendEvent(to, &passed);
        break;
    }
    }
}

void StaticTextBox::resizeEvent(QResizeEvent *event)
{
    m_lines.reset();
    QFrame::resizeEvent(event);
}

void StaticTextBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::StyleChange)
        m_lines.reset();
    QFrame::changeEvent(event);
}

// Where the text box puts its scroll bar: the style's width, at the right of its frame.
QRect StaticTextBox::scrollBarRect() const
{
    if (!m_scrollBar)
        return {};
    QStyleOptionSlider option;
    option.initFrom(this);
    option.orientation = Qt::Vertical;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, &option, this);
    const int sliderMin = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &option, this);
    const int width
        = style()
              ->sizeFromContents(
                  QStyle::CT_ScrollBar, &option, QSize(extent, extent * 2 + sliderMin), this)
              .width();
    const QRect inside = contentsRect();
    return QRect(inside.right() - width + 1, inside.top(), width, inside.height());
}

QRect StaticTextBox::viewportRect() const
{
    QRect inside = contentsRect();
    if (m_scrollBar)
        inside.setRight(scrollBarRect().left() - 1);
    return inside;
}

// The lines of a text laid out at a width, kept for the application's length as the pictures are:
// every reader opens with the same ones.
class LaidOutTexts : public QObject
{
public:
    static LaidOutTexts *instance()
    {
        static QPointer<LaidOutTexts> texts;
        if (!texts)
            texts = new LaidOutTexts(qApp);
        return texts;
    }

    std::shared_ptr<const LaidOutText> laidOut(const QString &blocks,
                                               const QFont &font,
                                               const QPaintDevice *device,
                                               qreal width,
                                               Qt::Alignment alignment)
    {
        const QString key = QStringLiteral("%1 %2 %3 %4 %5 ")
                                .arg(font.key())
                                .arg(device->logicalDpiX())
                                .arg(device->logicalDpiY())
                                .arg(width)
                                .arg(int(alignment))
                            + blocks;
        for (const auto &[kept, text] : std::as_const(m_kept)) {
            if (kept == key)
                return text;
        }
        auto text = std::make_shared<LaidOutText>();
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QStringView block : QStringView(blocks).split(u'\n')) {
            auto layout = std::make_unique<QTextLayout>(block.toString(), font, device);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            qreal lineTop = 0;
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(width);
                line.setPosition(QPointF(documentMargin, lineTop));
                lineTop += line.height();
                if (line.leading() < 0)
                    lineTop += std::ceil(line.leading());
            }
            layout->endLayout();
            text->height += layout->boundingRect().bottom();
            text->lines.push_back(std::move(layout));
        }
        if (m_kept.size() == keptTexts)
            m_kept.removeFirst();
        m_kept.append({key, text});
        return text;
    }

private:
    using QObject::QObject;
    static constexpr int keptTexts = 8;
    QList<std::pair<QString, std::shared_ptr<const LaidOutText>>> m_kept;
};

void StaticTextBox::layOut()
{
    m_lines = LaidOutTexts::instance()->laidOut(
        m_blocks, font(), this, viewportRect().width() - 2 * documentMargin, m_alignment);
    // Text that would move the box's scroll bar is the box's to show.
    if (m_standing && m_lines->height + 2 * documentMargin > viewportRect().height())
        QMetaObject::invokeMethod(
            this, [this] { handOver(); }, Qt::QueuedConnection);
}

// Pictures of what the stand-ins draw, kept for the application's length: every reader opens
// with the same ones. Kept only where drawing them back is one to one and they cover their place.
class Pictures : public QObject
{
public:
    static Pictures *instance()
    {
        static QPointer<Pictures> pictures;
        if (!pictures)
            pictures = new Pictures(qApp);
        return pictures;
    }

    // Draws what draw draws within part, from its picture where one is kept or can be.
    void draw(QPainter &painter,
              const QRect &part,
              const QRect &shown,
              const QString &key,
              const std::function<void(QPainter &)> &draw)
    {
        const QImage image = key.isEmpty() ? QImage() : picture(painter, part, key, draw);
        if (image.isNull()) {
            painter.save();
            painter.translate(part.topLeft());
            painter.setClipRect(shown.translated(-part.topLeft()) & QRect(QPoint(), part.size()));
            draw(painter);
            painter.restore();
            return;
        }
        const QRect target = shown & part;
        const qreal ratio = image.devicePixelRatio();
        const QRect source(QPoint(target.topLeft() - part.topLeft()) * ratio,
                           target.size() * ratio);
        painter.drawImage(target, image, source);
    }

private:
    using QObject::QObject;

    QImage picture(QPainter &painter,
                   const QRect &part,
                   const QString &key,
                   const std::function<void(QPainter &)> &draw)
    {
        // The device painted into: the window's backing store, not the widget.
        const QPaintDevice *device = painter.paintEngine()->paintDevice();
        const QTransform &transform = painter.deviceTransform();
        if (device->devType() != QInternal::Image || transform.type() > QTransform::TxScale)
            return {};
        const qreal ratio = device->devicePixelRatio();
        const QPointF at = transform.map(QPointF(part.topLeft()));
        if (ratio != std::round(ratio) || transform.m11() != ratio || transform.m22() != ratio
            || at != QPointF(at.toPoint()))
            return {};
        const QImage::Format format = static_cast<const QImage *>(device)->format();
        const QString whole = QStringLiteral("%1 %2 %3x%4 ")
                                  .arg(int(format))
                                  .arg(ratio)
                                  .arg(part.width())
                                  .arg(part.height())
                              + key;
        for (const auto &[kept, image] : std::as_const(m_kept)) {
            if (kept == whole)
                return image;
        }
        // Drawn on two grounds: a picture that shows either anywhere does not cover its place.
        const auto drawnOn = [&](const QColor &ground) {
            QImage image(part.size() * ratio, format);
            image.setDevicePixelRatio(ratio);
            image.fill(ground);
            QPainter onto(&image);
            onto.setFont(painter.font());
            onto.setPen(painter.pen());
            draw(onto);
            return image;
        };
        const QImage image = drawnOn(Qt::black);
        if (image != drawnOn(Qt::white))
            return {};
        if (m_kept.size() == keptPictures)
            m_kept.removeFirst();
        m_kept.append({whole, image});
        return image;
    }

    static constexpr int keptPictures = 8;
    QList<std::pair<QString, QImage>> m_kept;
};

void StaticTextBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!m_lines)
        layOut();
    QPainter painter(this);
    const QRect shown = event->rect();
    if (m_scrollBar) {
        QStyleOptionSlider bar;
        bar.initFrom(this);
        bar.state &= ~QStyle::State_HasFocus;
        bar.orientation = Qt::Vertical;
        bar.subControls = QStyle::SC_All;
        bar.activeSubControls = QStyle::SC_None;
        bar.singleStep = 1;
        bar.pageStep = 1;
        const QRect at = scrollBarRect();
        bar.rect = QRect(QPoint(), at.size());
        const QString key = QStringLiteral("bar %1 %2 %3 ")
                                .arg(style()->name())
                                .arg(int(bar.state))
                                .arg(int(bar.direction));
        const QString colours = colourKey(bar.palette);
        // The scroll bar is a widget of its own: what the style draws past its edge is cut off.
        Pictures::instance()->draw(
            painter, at, shown, colours.isEmpty() ? QString() : key + colours, [&](QPainter &onto) {
                onto.setClipRect(bar.rect, Qt::IntersectClip);
                style()->drawComplexControl(QStyle::CC_ScrollBar, &bar, &onto, this);
            });
    }
    // The text box's viewport is a widget of its own that fills its place in front of the frame:
    // at a fractional scale the frame's inner edge lies under it.
    const QRect inside = viewportRect();
    const QBrush base = palette().brush(QPalette::Base);
    const QColor text = palette().text().color();
    // The font's size in pixels goes with the screen's dots per inch, which the key holds too.
    const QString key = QStringLiteral("text %1 %2 %3 %4 %5 %6 ")
                            .arg(font().key())
                            .arg(logicalDpiY())
                            .arg(base.color().rgba())
                            .arg(text.rgba())
                            .arg(int(m_alignment))
                            .arg(int(layoutDirection()))
                        + m_blocks;
    const bool plainBase = base.style() == Qt::SolidPattern;
    const auto drawText = [&](QPainter &onto) {
        onto.fillRect(QRect(QPoint(), inside.size()), base);
        // As the text box clips its lines: within its viewport, and short of its right margin.
        QRect lines(QPoint(), inside.size());
        lines.setRight(std::min(lines.right(), int(inside.width() - documentMargin + 1)));
        onto.setClipRect(lines, Qt::IntersectClip);
        onto.setPen(text);
        QPointF at(0, documentMargin);
        for (const auto &line : m_lines->lines) {
            if (at.y() > inside.height())
                break;
            line->draw(&onto, at);
            at.ry() += line->boundingRect().bottom();
        }
    };
    if (plainBase) {
        Pictures::instance()->draw(painter, inside, shown, key, drawText);
    } else {
        painter.translate(inside.topLeft());
        painter.setClipRect(shown.translated(-inside.topLeft()) & QRect(QPoint(), inside.size()));
        drawText(painter);
    }
}

} // namespace shell
