#include "lumidary.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/Drafting.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Drafts.h"
#include "wording/Messages.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QShowEvent>
#include <QTextDocument>

using namespace shell;
using namespace screens;

namespace {

// A notification that exists for assistive technology alone. Screen readers speak a notification
// when it is shown; a change of a control's name or description would be the usual way, but
// Qt 6.4's AT-SPI bridge sends such a change without its text, and Orca then says nothing.
class SavedNoticeInterface : public QAccessibleObject
{
public:
    SavedNoticeInterface(QObject *notice, QWidget *screen)
        : QAccessibleObject(notice)
        , m_screen(screen)
    {}

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_screen);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QStringLiteral("Блокнот сохранён.") : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

private:
    QWidget *m_screen;
};

} // namespace

lumidary::lumidary(Shell &shell)
    : Screen(shell, ScreenName::lumidary)
{
    setDesign(QStringLiteral("Lumidary"), 5550, 7170);

    Text1 = new TextBox(this, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    Text1->setCentred(true);
    place(Text1, 120, 120, 5295, 5775);
    connect(Text1, &TextBox::textChanged, this, [this] {
        if (m_draft)
            m_draft->changed();
    });

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &lumidary::Label1_Click);
    Label1->add(0, QStringLiteral("Сохранить и продолжить."), 120, 6000, 5295);
    Label1->add(1, QStringLiteral("Сохранить и вернуться."), 120, 6360, 5295);
    Label1->add(2, QStringLiteral("Вернуться."), 120, 6720, 5295);

    m_savedNotice = new QObject(this);
    m_savedNotice->setObjectName(QStringLiteral("savedNotice"));

    setUpAccess();
}

void lumidary::setUpAccess()
{
    Text1->setAccessibleName(QStringLiteral("Блокнот"));
    Label1->setTabOrderAfter({Text1});
    setStartFocus(Text1);
    Label1->setShortcut(0, QKeySequence::Save);
}

void lumidary::Form_Load()
{
    const QString note = store::DiaryFolders(platform::AppPath()).note();
    if (!store::exists(note))
        return;
    const store::LoadResult loaded = store::load(note);
    if (!loaded.ok) {
        shell().Fail(wording::readFailureText(loaded.failure));
        return;
    }
    Text1->setText(loaded.text);
    m_shown = {true, Text1->Text()};
}

// Changed since the note was loaded or last saved.
bool lumidary::hasUnsavedText() const
{
    return Text1->document()->isModified();
}

void lumidary::leaveUnsaved()
{
    dropDraft();
}

void lumidary::dropDraft()
{
    if (m_draft)
        m_draft->drop();
}

void lumidary::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (!event->spontaneous() && !m_draft)
        actWhenIdle([this] { restoreDraft(); });
}

void lumidary::restoreDraft()
{
    if (m_draft)
        return;
    const TakenUp taken = takeUpDrafts(this, Text1, store::DraftOf::Note, m_shown.text);
    m_draft = taken.keeper;
    // Another copy saved the note since the draft began from it: the save asks first.
    if (taken.fileChanged)
        m_shown.present = false;
}

void lumidary::Label1_Click(int index)
{
    switch (index) {
    case 0:
        if (save())
            announceSaved();
        break;
    case 1:
        if (!save())
            break;
        goTo(ScreenName::Form1);
        break;
    case 2:
        dropDraft();
        goTo(ScreenName::Form1);
        break;
    }
}

// Only where the notepad stays open: a save that leaves it is heard as the next screen.
void lumidary::announceSaved()
{
    QAccessibleInterface *notice = QAccessible::queryAccessibleInterface(m_savedNotice);
    if (!notice) {
        // The cache owns it from here and deletes it with the notice object.
        notice = new SavedNoticeInterface(m_savedNotice, this);
        QAccessible::registerAccessibleInterface(notice);
    }
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

// A refused or failed save keeps the notepad open with its text and says why; so does the answer
// to keep a note that another copy changed meanwhile, without a message.
bool lumidary::save()
{
    const QString text = Text1->Text();
    const store::Rewrite result
        = store::saveNote(store::DiaryFolders(platform::AppPath()).note(),
                          text,
                          m_shown,
                          [](const QString &path, bool gone) {
                              return platform::Ask(wording::overwriteQuestion(path, gone));
                          });
    if (result.ok) {
        Text1->document()->setModified(false);
        dropDraft();
        if (m_draft)
            m_draft->setLoaded(text);
    } else if (!result.kept)
        platform::MsgBox(wording::saveFailureText(result.failure));
    return result.ok;
}
