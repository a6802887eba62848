#include "addnote.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/Drafting.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "shell/TextBox.h"
#include "store/Count.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Drafts.h"
#include "store/Worker.h"
#include "wording/Messages.h"

#include <QLabel>
#include <QShowEvent>
#include <QTextDocument>
#include <QTimer>

using namespace shell;
using namespace screens;

addnote::addnote(Shell &shell)
    : Screen(shell, ScreenName::addnote)
{
    // Counting the day files reads the whole archive, which takes as long as building and drawing
    // this screen, or as long as a disk that stopped answering takes: it runs beside them.
    m_counting = new QFutureWatcher<Counted>(this);
    connect(m_counting, &QFutureWatcherBase::finished, this, [this] {
        // A screen already closed has nothing to greet, and no failure to report.
        if (this->shell().screen(screenName()) == this)
            prepare(m_counting->result());
    });
    m_counting->setFuture(store::startReading<Counted>([appPath = platform::AppPath()] {
        const QString folder = store::DiaryFolders(appPath).archive();
        return Counted{folder, store::countFiles(folder)};
    }));

    setDesign(QStringLiteral("Lumidary. Добавление записи в ежедневник."), 5775, 5760, 3795, 2790);

    Label3 = new QLabel(QStringLiteral("Здравствуй. "), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    place(Label3, 240, 120, 5295, 855);

    Label2 = new QLabel(QStringLiteral("#wait.."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label2->setFrameStyle(QFrame::Box | QFrame::Plain);
    Label2->setAlignment(Qt::AlignCenter);
    setBackColor(Label2, bgr(0x00E0E0E0));
    setForeColor(Label2, systemWindowTextColour());
    Label2->setFont(msSansSerif(true));
    place(Label2, 240, 1080, 5295, 255);

    Text1 = new TextBox(this, QStringLiteral("Text1"), TextBox::NoScrollBar);
    Text1->setCentred(true);
    setBackColor(Text1, bgr(0x00E0E0E0));
    place(Text1, 240, 1320, 5295, 3375);
    connect(Text1, &TextBox::textChanged, this, [this] {
        if (m_draft)
            m_draft->changed();
    });

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &addnote::Label1_Click);
    Label1->add(
        0, QStringLiteral("Мне всё нравится и я хочу добавить эту запись."), 240, 4920, 5295);
    Label1->add(1,
                QStringLiteral("Я не уверен, что нужно что-то добавлять, поэтому вернусь."),
                240,
                5280,
                5295);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &addnote::Timer1_Timer);
    Timer1->start();

    setUpAccess();
}

void addnote::setUpAccess()
{
    Text1->setAccessibleName(QStringLiteral("Текст записи"));
    // A name of its own keeps a screen reader from announcing every tick of the clock.
    Label2->setAccessibleName(QStringLiteral("Часы"));
    Label1->setTabOrderAfter({Text1});
    setStartFocus(Text1);
    Label1->setShortcut(0, QKeySequence::Save);
}

// Whatever stands in the entry box was typed here: the box starts empty.
bool addnote::hasUnsavedText() const
{
    // Text that was typed and then deleted again counts as nothing to lose, which the document's
    // modified flag would not show.
    return !Text1->document()->isEmpty();
}

// The count of the reader's list, by the list's own rules, without building the reader.
void addnote::prepare(const Counted &counted)
{
    m_folder = counted.folder;
    const store::Count &count = counted.count;
    if (!count.ok) {
        shell().Fail(wording::readFailureText(count.failure));
        return;
    }

    const QString today = platform::DateText();
    const store::Target target = store::chooseTarget(m_folder, count.files, today);
    m_target = target.name;
    const QString status = target.exists ? QStringLiteral(" и ты уже сегодня у нас писал.")
                                         : QStringLiteral(" и ты ещё не написал ни единой записи.");
    Label3->setText(Label3->text() + QStringLiteral("Сегодня ") + today + status
                    + QStringLiteral(" Максимальное кол-во записей за день, конечно же")
                    + QStringLiteral(", неограничено, поэтому пишите, пишите и пишите. Надеюсь "
                                     "программа нравится, удачи ;-)"));
    // Read once as the window appears, as on the other screens: the greeting is known right after
    // the first frame, sooner than a screen reader asks the new window what it says.
    setAccessibleDescription(Label3->text());
}

void addnote::leaveUnsaved()
{
    if (m_draft)
        m_draft->drop();
}

void addnote::showEvent(QShowEvent *event)
{
    Screen::showEvent(event);
    if (!event->spontaneous() && !m_draft)
        actWhenIdle([this] {
            if (!m_draft)
                m_draft = takeUpDrafts(this, Text1, store::DraftOf::Entry, QString()).keeper;
        });
}

// Shows the time in brackets, for example "[14:05:09]". save passes this same text to the store,
// so a change of the format here also changes what goes with an entry.
void addnote::Timer1_Timer()
{
    Label2->setText(QStringLiteral("[") + platform::TimeText() + QStringLiteral("]"));
}

void addnote::Label1_Click(int index)
{
    switch (index) {
    case 0:
        save();
        break;
    case 1:
        if (m_draft)
            m_draft->drop();
        goTo(ScreenName::Form1);
        break;
    }
}

void addnote::save()
{
    if (m_target.isEmpty())
        return;
    const QString text = Text1->Text();
    if (text.isEmpty()) {
        platform::MsgBox(QStringLiteral("Всё, конечно, очень круто, но не нужно в ежедневник "
                                        "добавлять ")
                             + QStringLiteral("пустые записи, попробуй элементарно что-нибудь "
                                              "ввести."),
                         platform::MsgIcon::Information);
        return;
    }
    const store::SaveResult saved = store::addEntry(m_folder, m_target, Label2->text(), text);
    if (!saved.ok) {
        platform::MsgBox(wording::saveFailureText(saved.failure));
        return;
    }
    if (m_draft)
        m_draft->drop();
    goTo(ScreenName::news);
}
