#include "Finder.h"

#include "shell/FileListBox.h"
#include "store/Worker.h"

#include <utility>

using namespace screens;

Finder::Finder(shell::FileListBox *list,
               std::function<bool(Toward)> matchInShown,
               std::function<bool()> shownIsIn,
               QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_matchInShown(std::move(matchInShown))
    , m_shownIsIn(std::move(shownIsIn))
{
    connect(m_list, &shell::FileListBox::filled, this, &Finder::goOnOnceIn);
}

// A search still reading is not waited for: it only reads, and may be held by a disk that
// stopped answering.
Finder::~Finder()
{
    if (m_cancel)
        m_cancel->store(true);
}

void Finder::next(Toward toward)
{
    if (searching() || m_text.isEmpty())
        return;
    // Before the names are in, the search waits for them without holding the screen.
    m_list->fill();
    if (!m_list->isFilled()) {
        m_onceIn = toward;
        emit keysHeld(true);
        return;
    }
    const int count = m_list->ListCount();
    const int shown = m_list->ListIndex();
    if (shown < 0) {
        searchFiles(count - 1, count, toward, false);
        return;
    }
    // The shown day is searched first, in the text that is to show: one still being read is
    // waited for, as the names are.
    if (!m_shownIsIn()) {
        m_onceIn = toward;
        emit keysHeld(true);
        return;
    }
    if (m_matchInShown(toward))
        return;
    searchFiles(shown + (toward == Toward::Older ? -1 : 1), count - 1, toward, true);
}

void Finder::searchFiles(int first, int count, Toward toward, bool wrapInShown)
{
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const QString folder = m_list->Path();
    const QStringList names = m_list->names();
    const QString what = m_text;
    const int step = toward == Toward::Older ? -1 : 1;
    m_cancel = cancel;
    m_search = new QFutureWatcher<store::FileSearch>(this);
    connect(m_search, &QFutureWatcherBase::finished, this, [this, first, toward, wrapInShown] {
        const store::FileSearch result = m_search->result();
        m_search->deleteLater();
        m_search = nullptr;
        m_cancel.reset();
        emit keysHeld(false);
        const bool older = toward == Toward::Older;
        const bool wentRound
            = result.found >= 0 && (older ? result.found > first : result.found < first);
        emit searched(toward, result.found, wentRound, wrapInShown, result.passedOver);
    });
    emit keysHeld(true);
    m_search->setFuture(
        store::startReading<store::FileSearch>([folder, names, first, count, step, what, cancel] {
            return store::findInFiles(folder, names, first, count, step, what, *cancel);
        }));
}

void Finder::giveUp()
{
    if (m_cancel)
        m_cancel->store(true);
    m_cancel.reset();
    delete m_search;
    m_search = nullptr;
    m_onceIn.reset();
    emit keysHeld(false);
}

void Finder::shownIn()
{
    goOnOnceIn();
}

void Finder::goOnOnceIn()
{
    if (!m_onceIn)
        return;
    const Toward toward = *std::exchange(m_onceIn, std::nullopt);
    emit keysHeld(false);
    next(toward);
}
