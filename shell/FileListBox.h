#pragma once

#include "store/Listing.h"

#include <QAccessible>
#include <QFutureWatcher>
#include <QListView>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class QStringListModel;

namespace shell {

// A list box bound to a folder: the names of its files, one selectable at a time. The view keeps
// no item objects and places its rows of one height by arithmetic, where QListView would visit
// every row to lay it out, so thousands of day files cost little beyond reading the folder and
// drawing the names in view.
//
// Binding starts reading the folder on a worker thread; once fill() was called, the names show
// as soon as they are in. Until then the list is empty: a folder that never answers leaves it so,
// and the screen goes on answering.
// Once a name is selected, only another name takes its place; a click on the selected name
// counts as a click on the list again. Names the list is too narrow for show whole as tool tips,
// at the pointer and at the name the keys move to.
//
// Where the keys are shows only while the list has the focus and the keys were used last (as on
// Windows, whose lists hide it from the pointer's user): the style's focus frame on the current
// name, or an outline of the list while no name is current.
class FileListBox : public QListView
{
    Q_OBJECT

public:
    FileListBox(QWidget *parent, const QString &name);

    void doItemsLayout() override;
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // Binds the list to the folder, with nothing selected; fails at once when the folder is not
    // there. A listing that fails later is told by listingFailed().
    store::Listing setPath(const QString &folder);
    const QString &Path() const { return m_path; }

    // The selected name, empty while nothing is selected.
    QString FileName() const;
    int ListCount() const;
    // The row of the selected name, -1 while nothing is selected; setting it selects that name
    // and brings it into view, and a name newly selected so counts as a click.
    int ListIndex() const;
    void setListIndex(int index);
    // Every name, in the order listed.
    QStringList names() const;
    // Shows the folder's names once they are read, with its last names in view: the newest day
    // files. Returns at once.
    void fill();
    // The names are shown, or their listing failed and listingFailed() told it.
    bool isFilled() const { return m_filled; }
    // The list shows the keyboard's place.
    bool showsKeyboardPlace() const;
    // Draws a name as drawText() draws it on one line, left and centred in the height, from a
    // layout kept between paints and showings.
    static void drawName(QPainter *painter, const QRect &rect, const QString &name);

signals:
    // A name was newly selected, or the selected name clicked again: the screen reads it.
    void clicked();
    // The names are shown.
    void filled();
    // Listing the bound folder failed after setPath() had found it; the list stays empty.
    void listingFailed(const store::Failure &failure);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void updateGeometries() override;
    int verticalOffset() const override;
    void scrollContentsBy(int dx, int dy) override;
    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection &selection) const override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void showRead();
    // The part of the name's row in view, when the name does not fit it.
    std::optional<QRect> clippedName(const QModelIndex &index) const;
    void announceCurrent();
    void tellAccessibility(QAccessible::Event type, const QModelIndex &index);
    // Every row has the size the view gives its last, as QListView's uniform sizes do.
    QSize rowSize() const;
    int rowHeight() const { return rowSize().height(); }
    // A row's place in the list's contents, before scrolling.
    QRect rowRect(int row) const;
    // The rows the strip of the contents from top to bottom meets, as QListView finds them: past
    // the last row's end the last row still counts.
    std::pair<int, int> rowsMeeting(int top, int bottom) const;
    QModelIndex rowAt(const QPoint &contentsPoint) const;
    QItemSelection rowsWithin(const QRect &contentsRect) const;

    QStringListModel *m_model;
    QString m_path;
    bool m_fillAsked = false;
    bool m_filled = false;
    QFutureWatcher<store::Listing> *m_listing = nullptr;
    // The names read before fill() asked for them.
    std::optional<store::Listing> m_read;
    QPersistentModelIndex m_pressedSelected;
    bool m_secondPress = false;
    bool m_movedByKey = false;
    mutable QSize m_rowSize;
    // The view's width when the rows were last laid out, as QListView keeps its contents' width.
    int m_contentsWidth = 0;
};

} // namespace shell
