#include "FileListBox.h"

#include "store/Worker.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStringListModel>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

namespace shell {

namespace {

// Whether the keys were used after the pointer was last pressed, in any window of the program.
class InputWatch : public QObject
{
public:
    static InputWatch *instance()
    {
        static QPointer<InputWatch> watch;
        if (!watch) {
            watch = new InputWatch(qApp);
            qApp->installEventFilter(watch);
        }
        return watch;
    }
    static bool keysLast() { return instance()->m_keysLast; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        // A key that starts a shortcut comes as this alone.
        case QEvent::ShortcutOverride:
        // The key that opened the screen is let go once the screen is there, whatever the watch
        // saw before it.
        case QEvent::KeyRelease:
            setKeysLast(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            setKeysLast(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void setKeysLast(bool keys)
    {
        if (m_keysLast == keys)
            return;
        m_keysLast = keys;
        if (auto *list = qobject_cast<FileListBox *>(QApplication::focusWidget()))
            list->viewport()->update();
    }

    bool m_keysLast = false;
};

// The names' layouts, shaped once: shaping a name costs more than the rest of its row's drawing.
// Owned by the application, so that their fonts go before it does.
class NameLayouts : public QObject
{
public:
    static NameLayouts *instance()
    {
        static QPointer<NameLayouts> layouts;
        if (!layouts)
            layouts = new NameLayouts(qApp);
        return layouts;
    }

    QTextLine line(const QString &name, const QFont &font, Qt::LayoutDirection direction)
    {
        // Ten years of day files scrolled through keep about a megabyte.
        constexpr size_t kept = 4096;
        if (font != m_font || direction != m_direction || m_layouts.size() >= kept) {
            m_layouts.clear();
            m_font = font;
            m_direction = direction;
        }
        std::unique_ptr<QTextLayout> &layout = m_layouts[name];
        if (!layout) {
            // As drawText() lays out a line that is not wrapped.
            layout = std::make_unique<QTextLayout>(name, font);
            QTextOption option;
            option.setTextDirection(direction);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            layout->endLayout();
        }
        return layout->lineAt(0);
    }

private:
    using QObject::QObject;

    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    std::unordered_map<QString, std::unique_ptr<QTextLayout>> m_layouts;
};

// A name is one line of text on the list's colours. The style's own drawing of a row costs more
// than the kernel's listing of ten years of day files takes for all of them.
class NameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        const int margin = option.fontMetrics.horizontalAdvance(QLatin1Char(' ')) / 2 + 1;
        FileListBox::drawName(
            painter, option.rect.adjusted(margin, 0, 0, 0), index.data().toString());
        const auto *list = qobject_cast<const FileListBox *>(option.widget);
        if (!(option.state & QStyle::State_HasFocus) || !list || !list->showsKeyboardPlace())
            return;
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor
            = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, list);
    }
};

// The view asks for an index of every row each time it lays the rows out, twice a row; the
// base's check of the row goes through two virtual calls for each, a third of that layout's cost.
class NameModel : public QStringListModel
{
public:
    using QStringListModel::QStringListModel;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (row < 0 || column != 0 || parent.isValid() || row >= QStringListModel::rowCount())
            return QModelIndex();
        return createIndex(row, column);
    }
};

} // namespace

FileListBox::FileListBox(QWidget *parent, const QString &name)
    : QListView(parent)
    , m_model(new NameModel(this))
{
    setObjectName(name);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModel(m_model);
    setItemDelegate(new NameDelegate(this));
    InputWatch::instance();
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FileName().isEmpty())
            emit clicked();
    });
}

store::Listing FileListBox::setPath(const QString &folder)
{
    m_path = folder;
    m_model->setStringList(QStringList());
    // The listing of a folder bound before is no longer heard of.
    delete m_listing;
    m_listing = nullptr;
    m_read.reset();
    store::Listing bound = store::checkFolder(folder);
    m_filled = !bound.ok;
    if (bound.ok) {
        // Read and put in order while the screen is built and drawn.
        m_listing = new QFutureWatcher<store::Listing>(this);
        connect(m_listing, &QFutureWatcherBase::finished, this, [this] {
            m_read = m_listing->result();
            showRead();
        });
        m_listing->setFuture(
            store::startReading<store::Listing>([folder] { return store::listFiles(folder); }));
    }
    return bound;
}

void FileListBox::fill()
{
    m_fillAsked = true;
    showRead();
}

void FileListBox::showRead()
{
    if (!m_fillAsked || !m_read || m_filled)
        return;
    const store::Listing listing = *std::exchange(m_read, std::nullopt);
    m_filled = true;
    if (!listing.ok) {
        emit listingFailed(listing.failure);
        return;
    }
    m_model->setStringList(listing.names);
    scrollToBottom();
    emit filled();
}

QString FileListBox::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

int FileListBox::ListCount() const
{
    return m_model->rowCount();
}

int FileListBox::ListIndex() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void FileListBox::setListIndex(int index)
{
    const QModelIndex row = m_model->index(index, 0);
    if (!row.isValid())
        return;
    selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    scrollTo(row);
}

QStringList FileListBox::names() const
{
    return m_model->stringList();
}

bool FileListBox::showsKeyboardPlace() const
{
    return hasFocus() && InputWatch::keysLast();
}

void FileListBox::drawName(QPainter *painter, const QRect &rect, const QString &name)
{
    // drawText() treats these characters as breaks, spaces or variants of the text of its own.
    const bool plain = std::none_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
               || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    if (!plain || name.isEmpty()) {
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        return;
    }
    const QTextLine line
        = NameLayouts::instance()->line(name, painter->font(), painter->layoutDirection());
    // As drawText(): the line's height centred in the rectangle, and clipped to it only where the
    // line does not fit.
    const QRectF within(rect);
    const qreal height = line.ascent() + line.descent();
    const QPointF at(within.x(), within.y() + (within.height() - height) / 2);
    const bool clip = !within.contains(QRectF(at, QSizeF(line.naturalTextWidth(), height)));
    if (clip) {
        painter->save();
        painter->setClipRect(within, Qt::IntersectClip);
    }
    line.draw(painter, at);
    if (clip)
        painter->restore();
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Focus makes the first name current without selecting it, so the first arrow would step
    // past it; as in a list box, the first arrow selects the first name instead.
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    viewport()->update();
    // Qt tells a screen reader that the list took the focus, never which name in it is current
    // (a find's match, selected while the find box had the focus): told after, it reads that too.
    if (currentIndex().isValid())
        QMetaObject::invokeMethod(
            this, [this] { announceCurrent(); }, Qt::QueuedConnection);
}

void FileListBox::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void FileListBox::announceCurrent()
{
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
}

void FileListBox::keyPressEvent(QKeyEvent *event)
{
    const QScopedValueRollback<bool> byKey(m_movedByKey, true);
    QListView::keyPressEvent(event);
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // With no name current the keys are in the list as a whole.
    if (!showsKeyboardPlace() || currentIndex().isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void FileListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Brings the name into view first.
    QListView::currentChanged(current, previous);
    if (!m_movedByKey)
        return;
    if (const std::optional<QRect> shown = clippedName(current)) {
        QToolTip::showText(viewport()->mapToGlobal(shown->topLeft()),
                           current.data().toString(),
                           viewport(),
                           *shown);
    } else {
        QToolTip::hideText();
    }
}

std::optional<QRect> FileListBox::clippedName(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    const QRect shown = visualRect(index).intersected(viewport()->rect());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = shown;
    if (itemDelegateForIndex(index)->sizeHint(option, index).width() <= shown.width())
        return std::nullopt;
    return shown;
}

QModelIndex FileListBox::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // With nothing current the view starts every move from the first name; End, PageUp and
    // PageDown go where they point instead: the newest day file and the days in view.
    if (!currentIndex().isValid() && m_model->rowCount() > 0) {
        switch (action) {
        case MoveEnd:
            return m_model->index(m_model->rowCount() - 1, 0);
        case MovePageUp:
        case MovePageDown: {
            const QRect shown = viewport()->rect();
            const QModelIndex edge
                = indexAt(action == MovePageUp ? shown.topLeft() + QPoint(1, 1)
                                               : shown.bottomLeft() + QPoint(1, -1));
            if (edge.isValid())
                return edge;
            if (action == MovePageDown)
                return m_model->index(m_model->rowCount() - 1, 0);
            break;
        }
        default:
            break;
        }
    }
    return QListView::moveCursor(action, modifiers);
}

QItemSelectionModel::SelectionFlags FileListBox::selectionCommand(const QModelIndex &index,
                                                                  const QEvent *event) const
{
    // Neither the space below the names nor Ctrl takes the selection away.
    const QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
    if (!index.isValid()
        || (command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle)))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void FileListBox::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool selected = index.isValid() && selectionModel()->isSelected(index);
    m_pressedSelected = selected && event->button() == Qt::LeftButton ? index : QModelIndex();
    QListView::mousePressEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double-click reads nothing again: the first did.
    m_secondPress = true;
    QListView::mouseDoubleClickEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent *event)
{
    const QPersistentModelIndex pressed = std::exchange(m_pressedSelected, QModelIndex());
    const bool second = std::exchange(m_secondPress, false);
    QListView::mouseReleaseEvent(event);
    // A new selection was read when it was made; a click on the selected name reads it again.
    if (!second && pressed.isValid() && indexAt(event->position().toPoint()) == pressed
        && selectionModel()->isSelected(pressed))
        emit clicked();
}

bool FileListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    if (const std::optional<QRect> shown = clippedName(index)) {
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), *shown);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace shell
