#pragma once

#include "shell/Screen.h"
#include "store/Count.h"

#include <QFutureWatcher>

class QLabel;
class QTimer;

namespace store {
class DraftKeeper;
} // namespace store

namespace shell {
class MenuLabels;
class TextBox;
} // namespace shell

namespace screens {

// Writing a new diary entry.
class addnote : public shell::Screen
{
    Q_OBJECT

public:
    explicit addnote(shell::Shell &shell);

    bool hasUnsavedText() const override;
    void leaveUnsaved() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Counted
    {
        QString folder;
        store::Count count;
    };
    // Fixes the target by the count of day files, and greets.
    void prepare(const Counted &counted);
    void Timer1_Timer();
    void Label1_Click(int index);
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();
    void save();
    // Asks whether to put back the entry a program that ended unsaved left, as an action of its
    // own once none runs; from then on the box's changes are kept as the draft.

    QLabel *Label3;
    QLabel *Label2;
    shell::TextBox *Text1;
    shell::MenuLabels *Label1;
    QTimer *Timer1;

    // Started as the screen is built; until the count is in there is no target, and a save does
    // nothing.
    QFutureWatcher<Counted> *m_counting;

    // Fixed when the screen opens, so an entry saved after midnight still goes into the day it was
    // begun on.
    QString m_folder;
    QString m_target;

    // Made as the screen is first shown, past the password.
    store::DraftKeeper *m_draft = nullptr;
};

} // namespace screens
