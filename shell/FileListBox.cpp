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
    setCurrentIndex(QModelIndex());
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

QModelIndex FileListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // Focus alone makes the first name current without selecting it; as in a list box, the
    // first arrow then selects that name instead of stepping past it.
    const QModelIndex current = currentIndex();
    if (current.isValid() && !selectionModel()->isSelected(current))
        return current;
    return QListView::moveCursor(cursorAction, modifiers);
}

} // namespace shell
