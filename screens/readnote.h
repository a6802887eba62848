#pragma once

#include "shell/Controls.h"
#include "shell/Screen.h"

class QGroupBox;
class QLabel;
class QTimer;

namespace shell {
class FileListBox;
class MenuLabels;
class TextBox;
} // namespace shell

// The list of day files and the viewer.
class readnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit readnote(shell::Shell &shell);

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

    QGroupBox *Frame1;
    shell::FileListBox *File1;
    shell::TextBox *Text1;
    shell::PushLabel *Picture1;
    shell::TextBox *Text2;
    shell::MenuLabels *Label1;
    QTimer *Timer1;
    shell::ClickWatch m_iconClicks;
};
