#pragma once

#include "store/Search.h"

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace shell {
class FileListBox;
} // namespace shell

namespace screens {

// Finds a text in the day files of a list: first in the shown one past its selection, then in the
// others, read on the reading pool. What it finds it tells; showing it is the screen's.
class Finder : public QObject
{
    Q_OBJECT

public:
    enum class Toward { Older, Newer };

    // matchInShown selects the next match in the shown day file past its selection, and tells
    // whether there was one; shownIsIn tells whether the selected day file's text is shown yet.
    Finder(shell::FileListBox *list,
           std::function<bool(Toward)> matchInShown,
           std::function<bool()> shownIsIn,
           QObject *parent);
    ~Finder() override;

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    bool searching() const { return m_search || m_onceIn; }

    // From the selected day file (the newest when none is), first below its selection, then in
    // the other day files one after another, round from the oldest to the newest; last, the rest
    // of the selected one. Toward newer days it goes the same way backwards.
    void next(Toward toward);
    // What the search finds is no longer wanted, and it stops at its next file. One held by a
    // disk goes on waiting where it is, heard by no one.
    void giveUp();
    // The selected day file's text is shown now: a search waiting for it goes on.
    void shownIn();

signals:
    // While a search runs, keys other than Escape are to be held back.
    void keysHeld(bool hold);
    // found is the index of the day file holding a match, -1 when none of the others does; then
    // shownLeft tells that the rest of the shown one is still to be looked through. wentRound: it
    // was found behind where it started, past the oldest or the newest.
    void searched(Toward toward, int found, bool wentRound, bool shownLeft, int passedOver);

private:
    void searchFiles(int first, int count, Toward toward, bool wrapInShown);
    void goOnOnceIn();

    shell::FileListBox *m_list;
    std::function<bool(Toward)> m_matchInShown;
    std::function<bool()> m_shownIsIn;
    QString m_text;
    QFutureWatcher<store::FileSearch> *m_search = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    // A search asked for before the list, or the selected day file's text, is in waits for it.
    std::optional<Toward> m_onceIn;
};

} // namespace screens
