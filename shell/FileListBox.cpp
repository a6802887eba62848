#include "FileListBox.h"

#include "store/Worker.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <utility>

namespace shell {

namespace {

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
        painter->drawText(option.rect.adjusted(margin, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data().toString());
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

FileListBox::FileListBox(QWidget *parent,
                         const QString &name,
                         ClickHandler onClick,
                         FailureHandler onFailure)
    : QListView(parent)
    , m_model(new NameModel(this))
    , m_onClick(std::move(onClick))
    , m_onFailure(std::move(onFailure))
{
    setObjectName(name);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setModel(m_model);
    setItemDelegate(new NameDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FileName().isEmpty())
            m_onClick();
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
        m_onFailure(listing.failure);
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

void FileListBox::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Focus makes the first name current without selecting it, so the first arrow would step
    // past it; as in a list box, the first arrow selects the first name instead.
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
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
        m_onClick();
}

bool FileListBox::viewportEvent(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QListView::viewportEvent(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QModelIndex index = indexAt(help->pos());
    const QRect shown = visualRect(index).intersected(viewport()->rect());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = shown;
    if (index.isValid()
        && itemDelegateForIndex(index)->sizeHint(option, index).width() > shown.width()) {
        QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), shown);
    } else {
        QToolTip::hideText();
        event->ignore();
    }
    return true;
}

} // namespace shell
