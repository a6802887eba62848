#include "EditNote.h"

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

#include <QLabel>
#include <QShowEvent>
#include <QTextDocument>

using namespace shell;
using namespace screens;

EditNote::EditNote(Shell &shell)
    : Screen(shell, ScreenName::EditNote)
{
    setDesign(QStringLiteral("Lumidary. Редактирование записи."), 5790, 6150, 3135, 2580);

    Label3 = new QLabel(
        QStringLiteral(
            "Вы редактируете заранее уже сохраненную запись, если не хотите ничего изменять, то "
            "просто нажмите вернуться, но если Вы сохраните что-то изменив, то возвратить "
            "оригинал текста уже будет невозможно."),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    setTag(Label3, QString());
    place(Label3, 120, 120, 5535, 615);

    Text1 = new TextBox(this, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    Text1->setCentred(true);
    place(Text1, 240, 960, 5295, 4335);
    connect(Text1, &TextBox::textChanged, this, [this] {
        if (m_draft)
            m_draft->changed();
    });

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &EditNote::Label1_Click);
    Label1->add(0, QStringLiteral("Я удовлетворен и готов сохранить изменения."), 240, 5400, 5295);
    Label1->add(
        1, QStringLiteral("Я не уверен, что верно поступаю, и хочу вернуться."), 240, 5760, 5295);

    setUpAccess();
}

void EditNote::setUpAccess()
{
    Text1->setAccessibleName(QStringLiteral("Текст дня"));
    Label1->setTabOrderAfter({Text1});
    setStartFocus(Text1);
    // Read once as the window appears, before the box; the box keeps only its name.
    setAccessibleDescription(Label3->text());
    Label1->setShortcut(0, QKeySequence::Save);
}

// The text handed over is the file as this screen loaded it, and not what the user types later;
// it is kept as given, so a long day is converted once, by the reader.
void EditNote::open(const QString &dayFile, const QString &shownText)
{
    setTag(Label3, dayFile);
    Text1->setText(shownText);
    m_shown = {true, shownText};
}

// The reader's text arrives unmodified; only the user's changes mark it.
bool EditNote::hasUnsavedText() const
{
    return Text1->document()->isModified();
}

void EditNote::leaveUnsaved()
{
    dropDraft();
}

void EditNote::dropDraft()
{
    if (m_draft)
        m_draft->drop();
}

void EditNote::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (!event->spontaneous() && !m_draft)
        actWhenIdle([this] { restoreDraft(); });
}

// Once the day is handed over: only a draft of this same day file is offered.
void EditNote::restoreDraft()
{
    if (m_draft)
        return;
    const TakenUp taken
        = takeUpDrafts(this, Text1, store::DraftOf::Edit, m_shown.text, tag(Label3));
    m_draft = taken.keeper;
    // The day changed since the draft began from it (another copy, or an entry added since).
    if (taken.fileChanged)
        m_shown.present = false;
}

void EditNote::Label1_Click(int index)
{
    switch (index) {
    case 0:
        save();
        break;
    case 1:
        dropDraft();
        goTo(ScreenName::readnote);
        break;
    }
}

void EditNote::save()
{
    // Whatever name the Tag holds, only a file of the archive folder is written.
    const store::Rewrite result = store::rewriteDayFile(
        store::DiaryFolders(platform::AppPath()).archive(),
        tag(Label3),
        [this](const auto &take) { Text1->textPieces(take); },
        m_shown,
        [](const QString &path, bool gone) {
            return platform::Ask(wording::overwriteQuestion(path, gone));
        });
    if (result.kept)
        return;
    if (!result.ok) {
        platform::MsgBox(wording::saveFailureText(result.failure));
        return;
    }
    dropDraft();
    goTo(ScreenName::readnote);
}
