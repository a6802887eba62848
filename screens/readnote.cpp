#include "readnote.h"

#include "EditNote.h"
#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Accessible.h"
#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "shell/StaticTextBox.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Search.h"
#include "store/Worker.h"
#include "wording/Messages.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QSemaphore>
#include <QShortcut>
#include <QTimer>

#include <limits>
#include <memory>
#include <utility>

using namespace shell;
using namespace screens;

namespace {

// A day read within this long shows in the turn it was chosen in, as when the screen read it
// itself: no frame of the day before. Far below what the eye takes for a stall.
constexpr int inTheSameTurnMs = 50;

} // namespace

readnote::readnote(Shell &shell)
    : Screen(shell, ScreenName::readnote)
{
    setDesign(QStringLiteral("Lumidary. Чтение записей ежедневника."), 6615, 5880, 3345, 2790);

    Frame1 = new GroupFrame(QStringLiteral("Файлы по датам"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setBackColor(Frame1, white);
    place(Frame1, 120, 120, 1695, 4935);

    File1 = new FileListBox(Frame1, QStringLiteral("File1"));
    connect(File1, &FileListBox::clicked, this, &readnote::File1_Click);
    connect(File1, &FileListBox::listingFailed, this, [this](const store::Failure &failure) {
        // A listing that comes after the screen closed is no longer this screen's to report.
        if (this->shell().screen(screenName()) == this)
            this->shell().Fail(wording::readFailureText(failure));
    });
    place(File1, 120, 240, 1455, 4575);
    // Ten years of day files take about as long to read as the rest of the screen takes to build
    // and draw: the list reads them meanwhile.
    m_bound = File1->setPath(store::DiaryFolders(platform::AppPath()).archive());
    m_finder = new Finder(
        File1,
        [this](Toward toward) {
            return selectMatch(toward,
                               toward == Toward::Older ? Text1->selectionEndInText()
                                                       : Text1->selectionStartInText());
        },
        [this] { return chosenIsIn(); },
        this);
    connect(m_finder, &Finder::keysHeld, this, &readnote::holdKeys);
    connect(m_finder,
            &Finder::searched,
            this,
            [this](Toward toward, int found, bool passedRound, bool shownLeft, int passedOver) {
                // What the search found is shown as an action of its own: its message box holds
                // back presses as any other does, and a result that comes while another action
                // runs is dropped.
                act([this, toward, found, passedRound, shownLeft, passedOver] {
                    showSearched(toward, found, passedRound, shownLeft, passedOver);
                });
            });

    Text1 = new TextBox(this, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    Text1->setCentred(true);
    Text1->setLocked(true);
    Text1->setFirstText(QStringLiteral("Выберите из списка слева дату и в это текстовое поле \r\n"
                                       "выведется полное сведение о ведении ежедневника \r\n"
                                       "в этот день.\r\n"));
    place(Text1, 1920, 240, 4575, 5535);

    // The icon and the hint lie in front of the viewer's lower part.
    Picture1 = new PushLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(QPixmap(QStringLiteral(":/resources/edit.png")));
    setBackColor(Picture1, systemWindowColour());
    Picture1->setMouseTracking(true);
    Picture1->installEventFilter(this);
    place(Picture1, 1950, 5270, 315, 480);

    // The hint takes no input: drawn as its text box would be, it costs the screen no text box.
    Text2 = new StaticTextBox(this,
                              QStringLiteral("Text2"),
                              QStringLiteral("<<= • Hint! Если нажать по значку, то можно \r\n"
                                             "редактировать текст, введенный в верхнее поле!\r\n"));
    setBackColor(Text2, bgr(0x00C0FFFF));
    Text2->setEnabled(false);
    place(Text2, 2280, 5280, 4095, 525);

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &readnote::Label1_Click);
    Label1->add(0, QStringLiteral("Добавить запись"), 120, 5160, 1575);
    Label1->add(1, QStringLiteral("Вернуться"), 120, 5520, 1575);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &readnote::Timer1_Timer);
    Timer1->start();

    const auto onKeys = [this](const QKeySequence &keys, auto handler) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, handler] { act(handler); });
    };
    onKeys(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Find_Ask(Toward::Older); });
    onKeys(QKeySequence(Qt::Key_F3), [this] { Find_Next(Toward::Older); });
    onKeys(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { Find_Next(Toward::Newer); });

    m_roundNotice = new Notice(this, QStringLiteral("roundNotice"));

    setUpAccess();
}

readnote::~readnote()
{
    if (m_finder->searching())
        m_finder->giveUp();
}

void readnote::setUpAccess()
{
    File1->setAccessibleName(QStringLiteral("Файлы по датам"));
    Text1->setAccessibleName(QStringLiteral("Текст дня"));
    Picture1->setAccessibleName(QStringLiteral("Редактировать запись"));
    Label1->addIcon(Picture1);
    connect(Picture1, &PushLabel::pressed, this, [this] { act([this] { Picture1_Click(); }); });
    Label1->setTabOrderAfter({File1, Text1, Picture1});
    setStartFocus(File1);
    // Until a day is chosen or the viewer is used, a picture of it stands in its place: the text
    // box costs the screen nothing to lay out or draw meanwhile. A screen reader that already
    // listens meets the box itself.
    if (!QAccessible::isActive())
        m_viewerStandIn = new StaticTextBox(Text1);
}

void readnote::bringInViewer(bool withFirstText)
{
    if (!m_viewerStandIn || !m_viewerStandIn->standsIn())
        return;
    // The day's text is laid out once, at the shown box's size, and the first one not at all.
    if (!withFirstText)
        Text1->dropFirstText();
    m_viewerStandIn->handOver();
}

void readnote::Form_Load()
{
    if (!m_bound.ok) {
        shell().Fail(wording::readFailureText(m_bound.failure));
        return;
    }
    afterFirstFrame([this] { File1->fill(); });
    connect(File1, &FileListBox::filled, this, [this] { redrawUnseen(); });
}

bool readnote::eventFilter(QObject *watched, QEvent *event)
{
    if (m_finder->searching()) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken here, a key starts no shortcut and then arrives as a key press.
            event->accept();
            return true;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                m_finder->giveUp();
            return true;
        case QEvent::KeyRelease:
            return true;
        default:
            break;
        }
    }
    if (watched == Picture1) {
        if (event->type() == QEvent::MouseMove) {
            Picture1_MouseMove();
        } else if (m_iconClicks.isClick(Picture1, event)) {
            act([this] { Picture1_Click(); });
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void readnote::File1_Click()
{
    ++m_choice;
    m_onceChosenIsIn = nullptr;
    if (!m_dayRead)
        readChosen();
}

void readnote::readChosen()
{
    const quint64 choice = m_choice;
    const QString path = File1->Path() + QLatin1Char('/') + File1->FileName();
    auto *reading = new QFutureWatcher<store::LoadResult>(this);
    m_dayRead = reading;
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, choice] {
        reading->deleteLater();
        m_dayRead = nullptr;
        chosenRead(choice, reading->result());
    });
    const auto read = std::make_shared<QSemaphore>();
    reading->setFuture(store::startReading<store::LoadResult>([path, read] {
        store::LoadResult loaded = store::load(path);
        read->release();
        return loaded;
    }));
    if (!read->tryAcquire(1, inTheSameTurnMs))
        return;
    // Read: what is left is handing the result over.
    reading->waitForFinished();
    const store::LoadResult loaded = reading->result();
    delete reading;
    m_dayRead = nullptr;
    chosenRead(choice, loaded);
}

void readnote::chosenRead(quint64 choice, const store::LoadResult &loaded)
{
    if (choice != m_choice) {
        readChosen();
        return;
    }
    if (!loaded.ok) {
        if (shell().screen(screenName()) == this)
            shell().Fail(wording::readFailureText(loaded.failure));
        return;
    }
    bringInViewer(false);
    Text1->setText(loaded.text);
    m_shownChoice = choice;
    m_finder->shownIn();
    if (std::function<void()> then = std::exchange(m_onceChosenIsIn, nullptr))
        act(then);
}

void readnote::onceChosenIsIn(std::function<void()> then)
{
    if (chosenIsIn())
        then();
    else
        m_onceChosenIsIn = std::move(then);
}

void readnote::Picture1_Click()
{
    const QString name = File1->FileName();
    if (name.isEmpty()) {
        platform::MsgBox(QStringLiteral("Наверное, стоит всё же определиться с тем, что мы хотим "
                                        "редактировать."),
                         platform::MsgIcon::Information);
        return;
    }
    // The editor takes the day's text: a press before it is in waits for it.
    if (!chosenIsIn()) {
        onceChosenIsIn([this] { Picture1_Click(); });
        return;
    }
    const QString text = Text1->Text();
    if (auto *editor = qobject_cast<EditNote *>(shell().Show(ScreenName::EditNote)))
        editor->open(name, text);
    shell().Close(ScreenName::readnote);
}

void readnote::Picture1_MouseMove()
{
    Text2->setVisible(false);
    Timer1->stop();
}

void readnote::Timer1_Timer()
{
    // Stopping the timer makes it fire once: the hint goes after five seconds, or earlier when the
    // mouse moves over the icon.
    Text2->setVisible(false);
    Timer1->stop();
}

void readnote::Label1_Click(int index)
{
    switch (index) {
    case 0:
        goTo(ScreenName::addnote);
        break;
    case 1:
        goTo(ScreenName::Form1);
        break;
    }
}

void readnote::Find_Ask(Toward toward)
{
    if (m_finder->searching())
        return;
    const std::optional<QString> text
        = platform::FindBox(QStringLiteral("Что найти в ежедневнике?"), m_finder->text());
    if (!text || text->isEmpty())
        return;
    m_finder->setText(*text);
    Find_Next(toward);
}

void readnote::Find_Next(Toward toward)
{
    if (m_finder->searching())
        return;
    if (m_finder->text().isEmpty()) {
        Find_Ask(toward);
        return;
    }
    m_finder->next(toward);
}

void readnote::showSearched(
    Toward toward, int found, bool passedRound, bool shownLeft, int passedOver)
{
    const qsizetype whole = toward == Toward::Older ? 0 : std::numeric_limits<qsizetype>::max();
    if (found >= 0) {
        if (passedRound)
            wentRound(toward);
        File1->setListIndex(found);
        onceChosenIsIn([this, toward, whole] { selectMatch(toward, whole); });
        return;
    }
    onceChosenIsIn([this, toward, whole, shownLeft, passedOver] {
        if (shownLeft && selectMatch(toward, whole))
            wentRound(toward);
        else
            notFound(passedOver);
    });
}

void readnote::holdKeys(bool hold)
{
    if (hold)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

// The match nearest to from in the viewer, after it toward older days and before it toward
// newer ones.
bool readnote::selectMatch(Toward toward, qsizetype from)
{
    const QString text = store::searchForm(Text1->Text());
    const QString what = store::searchForm(m_finder->text());
    const qsizetype at = toward == Toward::Older ? store::findFirst(text, what, from)
                                                 : store::findLast(text, what, from);
    if (at < 0)
        return false;
    bringInViewer(true);
    Text1->selectInText(at, what.size());
    // Clear of the edit icon and the hint over the viewer's lower part.
    Text1->centerCursor();
    return true;
}

void readnote::notFound(int passedOver)
{
    platform::MsgBox(wording::notFoundText(m_finder->text(), passedOver),
                     platform::MsgIcon::Information);
}

// Only a screen reader hears it: the eye sees the day file selected in the list.
void readnote::wentRound(Toward toward)
{
    m_roundNotice->say(toward == Toward::Older
                           ? QStringLiteral("Поиск дошёл до самого старого дня и продолжен с "
                                            "самого нового.")
                           : QStringLiteral("Поиск дошёл до самого нового дня и продолжен с "
                                            "самого старого."));
}
