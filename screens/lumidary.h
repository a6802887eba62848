#pragma once

#include "shell/Screen.h"
#include "store/Diary.h"

namespace store {
class DraftKeeper;
} // namespace store

namespace shell {
class MenuLabels;
class TextBox;
} // namespace shell

namespace screens {

// The notepad.
class lumidary : public shell::Screen
{
    Q_OBJECT

public:
    explicit lumidary(shell::Shell &shell);

    void Form_Load() override;
    bool hasUnsavedText() const override;
    void leaveUnsaved() override;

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
    bool save();
    // Tells a screen reader that the note was saved, without drawing anything.
    void announceSaved();

    shell::TextBox *Text1;
    shell::MenuLabels *Label1;
    // What a screen reader meets as the notice of a save; no widget, so nothing is drawn.
    QObject *m_savedNotice;

    // The note as loaded or last saved: written back byte for byte while the text is unchanged,
    // and asked about when another copy changed it meanwhile.
    store::Shown m_shown;

    // Made as the screen is first shown.
    store::DraftKeeper *m_draft = nullptr;
};

} // namespace screens
