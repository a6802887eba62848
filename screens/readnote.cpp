#include "readnote.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/FileListBox.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "shell/TextBox.h"
#include "store/Diary.h"
#include "wording/Messages.h"

#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QTimer>

using namespace shell;

readnote::readnote(Shell &shell)
    : Screen(shell, ScreenName::readnote)
{
    setDesign(QStringLiteral("Lumidary. Чтение записей ежедневника."), 6615, 5880, 3345, 2790);

    Frame1 = new QGroupBox(QStringLiteral("Файлы по датам"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    setBackColor(Frame1, white);
    place(Frame1, 120, 120, 1695, 4935);

    File1 = new FileListBox(
        Frame1,
        QStringLiteral("File1"),
        [this] { File1_Click(); },
        [this](const store::Failure &failure) { this->shell().Fail(readFailureText(failure)); });
    place(File1, 120, 240, 1455, 4575);

    Text1 = new TextBox(this, QStringLiteral("Text1"), TextBox::VerticalScrollBar);
    Text1->setCentred(true);
    Text1->setLocked(true);
    Text1->setText(QStringLiteral("Выберите из списка слева дату и в это текстовое поле \r\n"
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

    Text2 = new TextBox(this, QStringLiteral("Text2"), TextBox::NoScrollBar);
    Text2->setText(QStringLiteral("<<= • Hint! Если нажать по значку, то можно \r\n"
                                  "редактировать текст, введенный в верхнее поле!\r\n"));
    setBackColor(Text2, bgr(0x00C0FFFF));
    Text2->setEnabled(false);
    place(Text2, 2280, 5280, 4095, 525);

    Label1 = new MenuLabels(this, [this](int index) { Label1_Click(index); });
    Label1->add(0, QStringLiteral("Добавить запись"), 120, 5160, 1575);
    Label1->add(1, QStringLiteral("Вернуться"), 120, 5520, 1575);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(5000);
    connect(Timer1, &QTimer::timeout, this, &readnote::Timer1_Timer);
    Timer1->start();

    setUpAccess();
}

void readnote::setUpAccess()
{
    File1->setAccessibleName(QStringLiteral("Файлы по датам"));
    Text1->setAccessibleName(QStringLiteral("Текст дня"));
    Picture1->setAccessibleName(QStringLiteral("Редактировать запись"));
    Label1->addIcon(Picture1);
    connect(Picture1, &PushLabel::pressed, this, &readnote::Picture1_Click);
    Label1->setTabOrderAfter({File1, Text1, Picture1});
    setStartFocus(File1);
}

void readnote::Form_Load()
{
    const store::Listing listing = File1->setPath(store::archiveFolder(platform::AppPath()));
    if (!listing.ok) {
        shell().Fail(readFailureText(listing.failure));
        return;
    }
    // Ten years of day files take longer to read than the whole screen takes to draw.
    afterFirstFrame([this] { File1->fill(); });
}

bool readnote::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Picture1) {
        if (event->type() == QEvent::MouseMove) {
            Picture1_MouseMove();
        } else if (m_iconClicks.isClick(Picture1, event)) {
            Picture1_Click();
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void readnote::File1_Click()
{
    const store::LoadResult loaded
        = store::load(File1->Path() + QLatin1Char('/') + File1->FileName());
    if (!loaded.ok) {
        shell().Fail(readFailureText(loaded.failure));
        return;
    }
    Text1->setText(loaded.text);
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
    const QString text = Text1->Text();
    QWidget *editor = shell().Show(ScreenName::EditNote);
    if (auto *label = control<QWidget>(editor, QStringLiteral("Label3")))
        setTag(label, name);
    // Through the text box's own setText(), which shows a long day file quickly.
    if (auto *box = control<TextBox>(editor, QStringLiteral("Text1")))
        box->setText(text);
    shell().Close(ScreenName::readnote);
}

void readnote::Picture1_MouseMove()
{
    Text2->setVisible(false);
    Timer1->stop();
}

void readnote::Timer1_Timer()
{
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
