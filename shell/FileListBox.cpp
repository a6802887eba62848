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
#include <QScrollBar>
#include <QStringListModel>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cstdlib>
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
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_rowSize = QSize(); });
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
    // As QListView paints its rows, over the rows in the area alone.
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        QPainter painter(viewport());
        const QRect area = event->rect().translated(horizontalOffset(), verticalOffset());
        const auto [first, last]
            = area.right() >= 0 ? rowsMeeting(area.top(), area.bottom()) : std::pair(0, -1);
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        const QStyle::State state = option.state;
        const int widest = std::max(viewport()->width(), m_contentsWidth);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = m_model->index(row, 0);
            option.rect = visualRect(index);
            option.rect.setWidth(std::min(widest, option.rect.width()));
            option.state = state;
            if (selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (state & QStyle::State_Enabled) {
                if (m_model->flags(index) & Qt::ItemIsEnabled) {
                    option.palette.setCurrentColorGroup(QPalette::Normal);
                } else {
                    option.state &= ~QStyle::State_Enabled;
                    option.palette.setCurrentColorGroup(QPalette::Disabled);
                }
            }
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegateForIndex(index)->paint(&painter, option, index);
        }
    }
    // With no name current the keys are in the list as a whole.
    if (!showsKeyboardPlace() || currentIndex().isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Highlight));
    painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
}

void FileListBox::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // QListView would tell the screen reader a row from a layout this list never makes.
    if (current.isValid() && hasFocus())
        tellAccessibility(QAccessible::Focus, current);
    // Brings the name into view first.
    QAbstractItemView::currentChanged(current, previous);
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
    Q_UNUSED(modifiers)
    const int rows = m_model->rowCount();
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return m_model->index(0, 0);
    switch (action) {
    case MoveUp:
    case MovePrevious:
        return current.row() > 0 ? m_model->index(current.row() - 1, 0) : current;
    case MoveDown:
    case MoveNext:
        return current.row() + 1 < rows ? m_model->index(current.row() + 1, 0) : current;
    case MoveHome:
        return m_model->index(0, 0);
    case MoveEnd:
        return m_model->index(rows - 1, 0);
    case MoveLeft:
    case MoveRight:
        return current;
    case MovePageUp:
    case MovePageDown:
        break;
    }
    executeDelayedItemsLayout();
    // A page goes as QListView's does: a strip of one row's height moved a view's height less a
    // row, then on a row at a time until it meets a name other than the current one.
    const QRect initial = rowRect(current.row());
    if (initial.isEmpty())
        return m_model->index(0, 0);
    const int contentsHeight = rows * initial.height();
    const auto nearest = [&](const QRect &strip) {
        QModelIndex closest;
        int shortest = INT_MAX;
        const auto [first, last] = rowsMeeting(strip.top(), strip.bottom());
        for (int row = first; row <= last; ++row) {
            if (row == current.row())
                continue;
            const int distance = std::abs(rowRect(row).center().y() - initial.center().y());
            if (distance < shortest) {
                shortest = distance;
                closest = m_model->index(row, 0);
            }
        }
        return closest;
    };
    QRect strip = initial;
    QModelIndex found;
    if (action == MovePageUp) {
        strip.moveTop(strip.top() - viewport()->height() + 2 * strip.height());
        if (strip.top() < strip.height())
            strip.moveTop(strip.height());
        while (!found.isValid()) {
            strip.translate(0, -strip.height());
            if (strip.bottom() <= 0)
                return current;
            if (strip.top() < 0)
                strip.setTop(0);
            found = nearest(strip);
        }
    } else {
        strip.moveTop(strip.top() + viewport()->height() - 2 * strip.height());
        if (strip.bottom() > contentsHeight - strip.height())
            strip.moveBottom(contentsHeight - strip.height());
        while (!found.isValid()) {
            strip.translate(0, strip.height());
            if (strip.top() >= contentsHeight)
                return current;
            if (strip.bottom() > contentsHeight)
                strip.setBottom(contentsHeight);
            found = nearest(strip);
        }
    }
    return found;
}

void FileListBox::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // As QListView tells them, by the first row of each change.
    const QModelIndex added = selected.indexes().value(0);
    if (added.isValid())
        tellAccessibility(QAccessible::SelectionAdd, added);
    const QModelIndex removed = deselected.indexes().value(0);
    if (removed.isValid())
        tellAccessibility(QAccessible::SelectionRemove, removed);
    QAbstractItemView::selectionChanged(selected, deselected);
}

void FileListBox::tellAccessibility(QAccessible::Event type, const QModelIndex &index)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, type);
    event.setChild(index.row());
    QAccessible::updateAccessibility(&event);
}

QSize FileListBox::rowSize() const
{
    if (!m_rowSize.isValid()) {
        const QModelIndex sample = m_model->index(m_model->rowCount() - 1, 0);
        if (!sample.isValid())
            return QSize();
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        m_rowSize = itemDelegateForIndex(sample)->sizeHint(option, sample);
    }
    return m_rowSize;
}

QRect FileListBox::rowRect(int row) const
{
    const QSize size = rowSize();
    if (row < 0 || row >= m_model->rowCount() || !size.isValid())
        return QRect();
    // As wide as the view, or as the last name where that is wider.
    const int width = std::max({size.width(), viewport()->width(), m_contentsWidth});
    return QRect(0, row * size.height(), width, size.height());
}

std::pair<int, int> FileListBox::rowsMeeting(int top, int bottom) const
{
    const int rows = m_model->rowCount();
    const int height = rowHeight();
    if (rows == 0 || height <= 0 || top > rows * height)
        return {0, -1};
    const int first = std::clamp(top / height, 0, rows - 1);
    if (first * height > bottom)
        return {0, -1};
    const int last = std::min(rows - 1, bottom / height);
    return {first, std::max(first, last)};
}

QModelIndex FileListBox::rowAt(const QPoint &contentsPoint) const
{
    if (contentsPoint.x() < 0)
        return QModelIndex();
    const auto [first, last] = rowsMeeting(contentsPoint.y(), contentsPoint.y());
    return first <= last ? m_model->index(last, 0) : QModelIndex();
}

QItemSelection FileListBox::rowsWithin(const QRect &contentsRect) const
{
    QItemSelection rows;
    if (contentsRect.right() < 0)
        return rows;
    const auto [first, last] = rowsMeeting(contentsRect.top(), contentsRect.bottom());
    if (first <= last)
        rows.select(m_model->index(first, 0), m_model->index(last, 0));
    return rows;
}

void FileListBox::doItemsLayout()
{
    m_rowSize = QSize();
    // QListView's own layout visits every row; this list's rows need none. The state keeps the
    // scroll bar's showing from asking for another layout, as QListView's does.
    const State before = state();
    setState(ExpandingState);
    QAbstractItemView::doItemsLayout();
    setState(before);
}

void FileListBox::updateGeometries()
{
    const int rows = m_model->rowCount();
    QScrollBar *bar = verticalScrollBar();
    if (geometry().isEmpty() || rows <= 0) {
        bar->setRange(0, 0);
    } else {
        // A row at a time, as QListView scrolls: a page is the whole rows the view holds, and
        // one more than there are while they all fit.
        const int height = rowHeight();
        const int shown = viewport()->height();
        const int page = rows * height > shown ? (height > 0 ? shown / height : 0) : rows + 1;
        bar->setSingleStep(1);
        bar->setPageStep(page);
        bar->setRange(0, rows - page);
    }
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
    // Shows or hides the scroll bar now rather than in a later round of the event loop, so that
    // the rows take the width they are drawn at.
    setViewportMargins(viewportMargins());
    m_contentsWidth = viewport()->width();
}

int FileListBox::verticalOffset() const
{
    return m_model->rowCount() > 0 ? verticalScrollBar()->value() * rowHeight() : 0;
}

void FileListBox::scrollContentsBy(int dx, int dy)
{
    // QListView's stops the pending scroll to a clicked name; with no layout of its own it moves
    // nothing.
    QListView::scrollContentsBy(0, 0);
    const int rows = m_model->rowCount();
    if (rows == 0)
        return;
    const int now = std::clamp(verticalScrollBar()->value(), 0, rows);
    const int before = std::clamp(now + dy, 0, rows);
    viewport()->scroll(isRightToLeft() ? -dx : dx, (before - now) * rowHeight());
}

QRect FileListBox::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != m_model || index.parent() != rootIndex()
        || index.column() != 0)
        return QRect();
    const_cast<FileListBox *>(this)->executeDelayedItemsLayout();
    return rowRect(index.row()).translated(-horizontalOffset(), -verticalOffset());
}

QModelIndex FileListBox::indexAt(const QPoint &point) const
{
    const_cast<FileListBox *>(this)->executeDelayedItemsLayout();
    const QModelIndex index = rowAt(point + QPoint(horizontalOffset(), verticalOffset()));
    return index.isValid() && visualRect(index).contains(point) ? index : QModelIndex();
}

void FileListBox::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0)
        return;
    const QRect rect = visualRect(index);
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    if (hint == EnsureVisible && rect.top() < area.top())
        hint = PositionAtTop;
    else if (hint == EnsureVisible && rect.bottom() > area.bottom())
        hint = PositionAtBottom;
    // The rows above that fit in the view with this one, as QListView counts them.
    const int row = index.row();
    const int height = rowHeight();
    int top = row;
    while (top > 0 && row * height - (top - 1) * height + rect.height() <= area.height())
        --top;
    const int fitting = row - top + 1;
    int value = verticalScrollBar()->value();
    switch (hint) {
    case PositionAtTop:
        value = row;
        break;
    case PositionAtBottom:
        value = row - fitting + 1;
        break;
    case PositionAtCenter:
        value = row - fitting / 2;
        break;
    case EnsureVisible:
        break;
    }
    verticalScrollBar()->setValue(value);
}

void FileListBox::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command)
{
    executeDelayedItemsLayout();
    const QPoint offset(horizontalOffset(), verticalOffset());
    QItemSelection selection;
    if (rect.width() == 1 && rect.height() == 1) {
        const QModelIndex at = rowAt(rect.topLeft() + offset);
        if (at.isValid() && (m_model->flags(at) & Qt::ItemIsEnabled))
            selection.select(at, at);
    } else if (state() == DragSelectingState) {
        selection = rowsWithin(rect.translated(offset));
    } else {
        const QModelIndex from = rowAt(rect.topLeft() + offset);
        const QModelIndex to = rowAt(rect.bottomRight() + offset);
        if (from.isValid() && to.isValid())
            selection.select(m_model->index(std::min(from.row(), to.row()), 0),
                             m_model->index(std::max(from.row(), to.row()), 0));
    }
    selectionModel()->select(selection, command);
}

QRegion FileListBox::visualRegionForSelection(const QItemSelection &selection) const
{
    QRegion region;
    const QRect area = viewport()->rect();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid() || range.parent() != rootIndex())
            continue;
        const QRect rect(visualRect(m_model->index(range.top(), 0)).topLeft(),
                         visualRect(m_model->index(range.bottom(), 0)).bottomRight());
        if (area.intersects(rect))
            region += rect;
    }
    return region;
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
