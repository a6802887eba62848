#pragma once

#include "Finder.h"
#include "shell/Controls.h"
#include "shell/Screen.h"
#include "store/Diary.h"
#include "store/Files.h"
#include "store/Listing.h"

#include <QFutureWatcher>

#include <functional>

class QGroupBox;
class QLabel;
class QTimer;

namespace shell {
class FileListBox;
class MenuLabels;
class Notice;
class StaticTextBox;
class TextBox;
} // namespace shell

namespace screens {

// The list of day files and the viewer.
class readnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit readnote(shell::Shell &shell);
    ~readnote() override;

    void Form_Load() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void File1_Click();
    // The chosen day file is read on the reading pool, one read at a time: a choice made
    // meanwhile is read next, and the read it overtook is dropped.
    void readChosen();
    void chosenRead(quint64 choice, const store::LoadResult &loaded);
    bool chosenIsIn() const { return m_shownChoice == m_choice; }
    // Runs what needs the chosen day's text in the viewer, now or once it is in; another choice
    // drops it.
    void onceChosenIsIn(std::function<void()> then);
    void Picture1_Click();
    void Picture1_MouseMove();
    void Timer1_Timer();
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();
    // The viewer itself in place of its picture.
    void bringInViewer(bool withFirstText);

    // Finding a text: Ctrl+F asks for it, F3 finds the next match toward older days, Shift+F3
    // toward newer ones.
    using Toward = Finder::Toward;
    void Find_Ask(Toward toward);
    void Find_Next(Toward toward);
    void showSearched(Toward toward, int found, bool passedRound, bool shownLeft, int passedOver);
    bool selectMatch(Toward toward, qsizetype from);
    void notFound(int passedOver);
    void wentRound(Toward toward);
    // While a search runs, keys other than Escape are ignored, and Escape gives the search up.
    void holdKeys(bool hold);

    QGroupBox *Frame1;
    shell::FileListBox *File1;
    shell::TextBox *Text1;
    shell::PushLabel *Picture1;
    shell::StaticTextBox *Text2;
    shell::StaticTextBox *m_viewerStandIn = nullptr;
    shell::MenuLabels *Label1;
    QTimer *Timer1;
    shell::ClickWatch m_iconClicks;
    // The archive as the list was bound to it while the screen was built.
    store::Listing m_bound;
    // Choices made in the list, and the one whose text the viewer shows.
    quint64 m_choice = 0;
    quint64 m_shownChoice = 0;
    QFutureWatcher<store::LoadResult> *m_dayRead = nullptr;
    std::function<void()> m_onceChosenIsIn;

    Finder *m_finder;
    // Heard, never shown: the search went round past the last day file toward its way.
    shell::Notice *m_roundNotice;
};

} // namespace screens
