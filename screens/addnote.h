#pragma once

#include "shell/Screen.h"
#include "store/Count.h"
#include "store/Worker.h"

#include <memory>

class QLabel;
class QTimer;

namespace shell {
class MenuLabels;
class TextBox;
} // namespace shell

// Writing a new diary entry.
class addnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit addnote(shell::Shell &shell);

    void Form_Load() override;
    bool hasUnsavedText() const override;

private:
    // Counts the day files, fixes the target and greets.
    void prepare();
    void Timer1_Timer();
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();
    void save();

    QLabel *Label3;
    QLabel *Label2;
    shell::TextBox *Text1;
    shell::MenuLabels *Label1;
    QTimer *Timer1;

    struct Counted
    {
        QString folder;
        store::Count count;
    };
    // Started as the screen is built and taken after its first frame.
    std::unique_ptr<store::Worker<Counted>> m_counting;

    // Fixed when the screen opens, so an entry saved after midnight still goes into the day it was
    // begun on.
    QString m_folder;
    QString m_target;
};
