#pragma once

#include "shell/Screen.h"
#include "store/Password.h"

#include <QFutureWatcher>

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
    void checked(const store::PasswordCheck &check, const QString &target);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();

    QLabel *Label2;
    QLineEdit *Text1;
    shell::MenuLabels *Label1;
    // The password being checked on a worker thread: this screen's action until it is done,
    // so presses meanwhile start nothing.
    QFutureWatcher<store::PasswordCheck> *m_check = nullptr;
};

} // namespace screens
