#pragma once

#include "Finder.h"
#include "shell/Controls.h"
#include "shell/Screen.h"
#include "store/Diary.h"
#include "store/Listing.h"

class QGroupBox;
class QLabel;
class QTimer;

namespace shell {
class FileListBox;
class MenuLabels;
class Notice;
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
    void Picture1_Click();
    void Picture1_MouseMove();
    void Timer1_Timer();
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();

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
    shell::TextBox *Text2;
    shell::MenuLabels *Label1;
    QTimer *Timer1;
    shell::ClickWatch m_iconClicks;
    // The archive as the list was bound to it while the screen was built.
    store::Listing m_bound;

    Finder *m_finder;
    // Heard, never shown: the search went round past the last day file toward its way.
    shell::Notice *m_roundNotice;
};

} // namespace screens
