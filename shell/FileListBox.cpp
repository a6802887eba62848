#include "FileListBox.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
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

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

int compareListed(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // By value: leading zeros aside, the longer run is the larger, and runs of one
            // length compare digit by digit, so no run is too long to compare.
            while (i < a.size() && a[i] == u'0')
                ++i;
            while (j < b.size() && b[j] == u'0')
                ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j) {
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            }
            j = endB;
            continue;
        }
        const char16_t x = a[i].toLower().unicode();
        const char16_t y = b[j].toLower().unicode();
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    const qsizetype restA = a.size() - i;
    const qsizetype restB = b.size() - j;
    if (restA != restB)
        return restA < restB ? -1 : 1;
    // Equal so ("01" and "1", "ABC" and "abc"): the plain order of names decides.
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b, Qt::CaseSensitive);
}

void sortListed(QStringList &names)
{
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return compareListed(a, b) < 0;
    });
}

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
    store::Listing listing = store::listFiles(m_path);
    if (!listing.ok) {
        m_onFailure(listing.failure);
        return;
    }
    sortListed(listing.names);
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
