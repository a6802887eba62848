#include "FileListBox.h"

#include <QItemSelectionModel>
#include <QStringListModel>

namespace shell {

FileListBox::FileListBox(QWidget *parent, const QString &name, ClickHandler onClick)
    : QListView(parent)
    , m_model(new QStringListModel(this))
    , m_onClick(std::move(onClick))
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
    store::Listing listing = store::listFiles(folder);
    m_path = folder;
    m_model->setStringList(listing.ok ? listing.names : QStringList());
    return listing;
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
