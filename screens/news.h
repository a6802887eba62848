#pragma once

#include "shell/Screen.h"

class QLabel;

namespace shell {
class MenuLabels;
}

namespace screens {

// Shown after an entry was saved.
class news : public shell::Screen
{
    Q_OBJECT

public:
    explicit news(shell::Shell &shell);

private:
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();

    QLabel *Label3;
    shell::MenuLabels *Label1;
};

} // namespace screens
