#include "FileListBox.h"

#include <QItemSelectionModel>
#include <QStringListModel>

namespace shell {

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

} // namespace shell
