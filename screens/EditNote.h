#pragma once

#include "shell/Screen.h"
#include "store/Diary.h"

class QLabel;

namespace store {
class DraftKeeper;
} // namespace store

namespace shell {
class MenuLabels;
class TextBox;
} // namespace shell

namespace screens {

// Rewriting a saved day file.
class EditNote : public shell::Screen
{
    Q_OBJECT

public:
    explicit EditNote(shell::Shell &shell);

    bool hasUnsavedText() const override;
    void leaveUnsaved() override;

    // The day file to rewrite, into the Tag of Label3, and its text as the reader shows it (every
    // line break CR LF, as a text box gives it back), into Text1.
    void open(const QString &dayFile, const QString &shownText);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Label1_Click(int index);
    // Asks whether to put back what a program that ended unsaved left, as an action of its own
    // once none runs; from then on the box's changes are kept as the draft.
    void restoreDraft();
    void dropDraft();
    // The keyboard's way through the screen and the names a screen reader gives its controls.
    void setUpAccess();
    void save();

    QLabel *Label3;
    shell::TextBox *Text1;
    shell::MenuLabels *Label1;

    // The day file as the reader handed it over, to write it back unchanged byte for byte and to
    // see at the save whether another copy changed it meanwhile.
    store::Shown m_shown;

    // Made as the screen is first shown, past the password.
    store::DraftKeeper *m_draft = nullptr;
};

} // namespace screens
