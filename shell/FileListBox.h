#pragma once

#include "store/Store.h"

#include <QListView>
#include <QString>

#include <functional>

class QStringListModel;

namespace shell {

// A list box bound to a folder: the names of its files, one selectable at a time. The view keeps
// no item objects, so thousands of day files cost little beyond reading the folder.
class FileListBox : public QListView
{
public:
    using ClickHandler = std::function<void()>;

    FileListBox(QWidget *parent, const QString &name, ClickHandler onClick);

    // Lists the folder afresh, with nothing selected.
    store::Listing setPath(const QString &folder);
    const QString &Path() const { return m_path; }

    // The selected name, empty while nothing is selected.
    QString FileName() const;
    int ListCount() const;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    QStringListModel *m_model;
    QString m_path;
    ClickHandler m_onClick;
};

} // namespace shell
