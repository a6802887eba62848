#pragma once

#include "shell/Screen.h"

class QLabel;
class QLineEdit;

namespace shell {
class MenuLabels;
}

namespace screens {

// The password gate in front of the diary.
class PassForm : public shell::Screen
{
    Q_OBJECT

public:
    explicit PassForm(shell::Shell &shell);

    void Form_Load() override;
    // Where the right password leads: ScreenName::addnote or ScreenName::readnote, kept in the
    // Tag of the password box.
    void setDestination(const QString &screen);

private:
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();

    QLabel *Label2;
    QLineEdit *Text1;
    shell::MenuLabels *Label1;
};

} // namespace screens
