#include "EditNote.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "wording/Messages.h"

#include <QDynamicPropertyChangeEvent>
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

    Label3->installEventFilter(this);
    connect(Text1, &QPlainTextEdit::textChanged, this, &EditNote::Text1_Change);

    setUpAccess();
}

void EditNote::setUpAccess()
{
    Text1->setAccessibleName(QStringLiteral("Текст дня"));
    Label1->setTabOrderAfter({Text1});
    setStartFocus(Text1);
    Label1->setShortcut(0, QKeySequence::Save);
}

// The reader writes the file's name into the Tag and then the text it shows into the box: that
// text, and not what the user types later, is the file as this screen loaded it.
bool EditNote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label3 && event->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "Tag") {
        m_shown = {true, Text1->Text()};
        m_handingOver = true;
    }
    return Screen::eventFilter(watched, event);
}

void EditNote::Text1_Change()
{
    // Text put in by setText() leaves nothing to undo; a key the user typed does.
    if (m_handingOver && !Text1->document()->isUndoAvailable())
        m_shown.text = Text1->Text();
    m_handingOver = false;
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
    const store::Rewrite result
        = store::rewriteDayFile(store::archiveFolder(platform::AppPath()),
                                tag(Label3),
                                Text1->Text(),
                                m_shown,
                                [](const QString &path, bool gone) {
                                    return platform::Ask(overwriteQuestion(path, gone));
                                });
    if (result.kept)
        return;
    if (!result.ok) {
        platform::MsgBox(saveFailureText(result.failure));
        return;
    }
    goTo(ScreenName::readnote);
}
