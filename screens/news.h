#pragma once

#include "shell/Screen.h"

class QLabel;

namespace shell {
class MenuLabels;
}

// Shown after an entry was saved.
class news : public shell::Screen
{
    Q_OBJECT

public:
    explicit news(shell::Shell &shell);

private:
    void Label1_Click(int index);

    QLabel *Label3;
    shell::MenuLabels *Label1;
};
