#include "EditNote.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Messages.h"
#include "shell/Shell.h"
#include "shell/TextBox.h"
#include "store/Diary.h"

#include <QDir>
#include <QLabel>
#include <QTextDocument>

using namespace shell;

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

    Label1 = new MenuLabels(this, [this](int index) { Label1_Click(index); });
    Label1->add(0, QStringLiteral("Я удовлетворен и готов сохранить изменения."), 240, 5400, 5295);
    Label1->add(
        1, QStringLiteral("Я не уверен, что верно поступаю, и хочу вернуться."), 240, 5760, 5295);
}

// The reader's text arrives unmodified; only the user's changes mark it.
bool EditNote::hasUnsavedText() const
{
    return Text1->document()->isModified();
}

void EditNote::Label1_Click(int index)
{
    switch (index) {
    case 0:
        save();
        break;
    case 1:
        goTo(ScreenName::readnote);
        break;
    }
}

void EditNote::save()
{
    // The name arrives in a Tag; whatever it says, only a file of the archive folder is written.
    // The text goes back as it stands: load() took off the one CR LF that save() adds again.
    const store::SaveResult result = store::rewriteDayFile(
        store::archiveFolder(platform::AppPath()), tag(Label3), Text1->Text());
    if (!result.ok) {
        platform::MsgBox(saveFailureText(result.failure));
        return;
    }
    goTo(ScreenName::readnote);
}
