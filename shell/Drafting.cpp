/*
 * Settles a stored draft of the same day with the user, who takes it up or has it dropped, before
 * the keeper that reads the text box is started.
 */
#include "Drafting.h"

#include "Screen.h"
#include "TextBox.h"
#include "platform/Platform.h"
#include "store/DiaryFolders.h"
#include "wording/Messages.h"

#include <QTextDocument>

namespace shell {

TakenUp takeUpDrafts(
    Screen *screen, TextBox *box, store::DraftOf of, const QString &loaded, const QString &dayFile)
{
    const QString file = store::draftFile(store::DiaryFolders(platform::AppPath()), of);
    TakenUp taken;
    // The lambda holds a bare pointer, so the box must outlive the keeper's last call of it.
    taken.keeper = new store::DraftKeeper(screen, file, [box] { return box->Text(); });
    taken.keeper->setDayFile(dayFile);
    taken.keeper->setLoaded(loaded);
    // A draft of another day stays as it is until this screen writes one of its own.
    const store::Draft draft = store::readDraft(file);
    if (draft.present && draft.dayFile == dayFile) {
        if (platform::Offer(wording::draftQuestion())) {
            box->setText(draft.text);
            box->document()->setModified(true);
            taken.keeper->adopt();
            // Compares the base stored with the draft to that of the text loaded now.
            taken.fileChanged = draft.base != store::draftBase(loaded);
        } else {
            store::dropDraft(file);
        }
    }
    // The keeper goes back unstarted, even if the screen has unsaved text.
    if (draft.unreadable)
        return taken;
    taken.keeper->start();
    if (screen->hasUnsavedText())
        taken.keeper->changed();
    return taken;
}

} // namespace shell
