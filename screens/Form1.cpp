/*
 * Builds the start menu and sends each choice on its way. The constructor lays out banner, entries
 * and caption; a click arrives at one handler with the entry's index. Adding and viewing entries
 * both pass through the password screen, which is told the destination before this screen closes,
 * while the other entries act directly.
 */
#include "Form1.h"

#include "PassForm.h"
#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "store/Settings.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QResource>

using namespace shell;
using namespace screens;

namespace {

// The banner is kept as the pixels its JPEG decodes to, red, green and blue bytes row after row:
// an image reader would first look through the image plugins, load the JPEG one and decode.
QPixmap bannerPixmap()
{
    constexpr int width = 265;
    constexpr int height = 73;
    const QByteArray pixels
        = QResource(QStringLiteral(":/resources/banner.rgb")).uncompressedData();
    // The expected size is 265 * 73 * 3 = 58035 bytes. Anything else, a missing resource included,
    // gives a null pixmap instead of a read past the data.
    if (pixels.size() != qsizetype(width) * height * 3)
        return {};
    // QImage only borrows the bytes, so the pixmap is made while pixels is still alive. A row is
    // 795 bytes, not a multiple of four, so its length has to be passed: QImage would otherwise
    // assume padded rows.
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar *>(pixels.constData()),
                                     width,
                                     height,
                                     width * 3,
                                     QImage::Format_RGB888));
}

} // namespace

Form1::Form1(Shell &shell)
    : Screen(shell, ScreenName::Form1)
{
    setDesign(QStringLiteral("Lumidary"), 4455, 3660, 5115, 3885);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(bannerPixmap());
    Image1->setScaledContents(true);
    place(Image1, 240, 120, 3975, 1095);

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &Form1::Label1_Click);
    Label1->add(0, QStringLiteral("Добавить запись в ежедневник"), 240, 1200, 3975);
    Label1->add(1, QStringLiteral("Посмотреть записи в ежедневнике"), 240, 1560, 3975);
    // The index names the action, not the place: 4 stands third here, and Label1_Click switches on
    // these same numbers.
    Label1->add(4, QStringLiteral("Блокнот"), 240, 1920, 3975);
    Label1->add(2, QStringLiteral("Сайт автора"), 240, 2280, 3975);
    Label1->add(3, QStringLiteral("Выйти"), 240, 2640, 3975);
    Label1->addResetSurface(Image1);

    Label3 = new QLabel(QStringLiteral("Ваши записи — простые текстовые файлы"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setFont(msSansSerif(true));
    place(Label3, 240, 3360, 3975, 255);

    setUpAccess();
}

void Form1::setUpAccess()
{
    Image1->setAccessibleName(QStringLiteral("Lumidary"));
    setStartFocus();
}

void Form1::Form_Load()
{
    // Appends to the title already set, so Lumidary becomes Lumidary 1.0 (1050); a second call
    // would append it again.
    setWindowTitle(windowTitle() + QStringLiteral(" ") + QStringLiteral("1.0")
                   + QStringLiteral(" (") + QStringLiteral("1050") + QStringLiteral(")"));
}

void Form1::Label1_Click(int index)
{
    switch (index) {
    case 0:
    case 1:
        // The gate is loaded first, then told where to go, then the menu goes.
        if (auto *gate = qobject_cast<PassForm *>(shell().Show(ScreenName::PassForm)))
            gate->setDestination(index == 0 ? ScreenName::addnote : ScreenName::readnote);
        shell().Close(ScreenName::Form1);
        break;
    case 2:
        platform::ShellExecuteA(platform::GetDesktopWindow(),
                                "Open",
                                store::webPageUrl(platform::AppPath()),
                                "",
                                "c:\\",
                                1);
        break;
    case 3:
        shell().End();
        break;
    case 4:
        // Unlike entries 0 and 1, this one goes straight to its screen, without PassForm.
        goTo(ScreenName::lumidary);
        break;
    }
}
