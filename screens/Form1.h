#pragma once

#include "shell/Screen.h"

class QLabel;

namespace shell {
class MenuLabels;
}

namespace screens {

// The main menu and start screen.
class Form1 : public shell::Screen
{
    Q_OBJECT

public:
    explicit Form1(shell::Shell &shell);

    void Form_Load() override;

private:
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();

    QLabel *Image1;
    QLabel *Label3;
    shell::MenuLabels *Label1;
};

} // namespace screens
