#include "FileListBox.h"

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

} // namespace

FileListBox::FileListBox(QWidget *parent,
                         const QString &name,
                         ClickHandler onClick,
                         FailureHandler onFailure)
    : QListView(parent)
    , m_model(new QStringListModel(this))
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
    store::Listing bound = store::checkFolder(folder);
    m_filled = !bound.ok;
    return bound;
}

void FileListBox::fill()
{
    if (m_filled)
        return;
    m_filled = true;
    const store::Listing listing = store::listFiles(m_path);
    if (!listing.ok) {
        m_onFailure(listing.failure);
        return;
    }
    m_model->setStringList(listing.names);
    scrollToBottom();
}

QString FileListBox::FileName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QString() : selected.first().data().toString();
}

int FileListBox::ListCount()
{
    fill();
    return m_model->rowCount();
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
