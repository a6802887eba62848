#pragma once

#include "shell/Screen.h"
#include "store/Diary.h"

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

private:
    void Label1_Click(int index);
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
};

} // namespace screens
