#pragma once

#include "shell/Screen.h"

class QLabel;

namespace shell {
class MenuLabels;
class TextBox;
} // namespace shell

// Rewriting a saved day file.
class EditNote : public shell::Screen
{
    Q_OBJECT

public:
    explicit EditNote(shell::Shell &shell);

    bool hasUnsavedText() const override;

private:
    void Label1_Click(int index);
    void save();

    QLabel *Label3;
    shell::TextBox *Text1;
    shell::MenuLabels *Label1;
};
