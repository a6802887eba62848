#pragma once

#include "store/Drafts.h"

#include <QString>

namespace shell {

class Screen;
class TextBox;

// What taking up a screen's drafts found.
struct TakenUp
{
    store::DraftKeeper *keeper = nullptr; // owned by the screen
    // A draft was put back in the box, and the file changed since it began from it: the file as
    // the draft knew it is not at hand, so the save must ask about whatever the file holds.
    bool fileChanged = false;
};

// Starts the drafts of a writing screen's box, asking first, as an action of the screen's own,
// whether to put back the draft an earlier run left (for the editor, only one of the same day
// file): "Да" puts it in the box, marked changed; "Нет" removes it. loaded is what the box was
// loaded with; a draft goes away when the box holds it again.
TakenUp takeUpDrafts(Screen *screen,
                     TextBox *box,
                     store::DraftOf of,
                     const QString &loaded,
                     const QString &dayFile = {});

} // namespace shell
