#include "news.h"

#include "ScreenTable.h"
#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"

#include <QLabel>

using namespace shell;
using namespace screens;

news::news(Shell &shell)
    : Screen(shell, ScreenName::news)
{
    setDesign(QStringLiteral("Lumidary"), 4560, 2130, 4455, 4320);

    Label3 = new QLabel(QStringLiteral("Спасибо за использование Lumidary, Ваша запись "
                                       "добавляется и Вы уже можете выбрать куда хотели бы "
                                       "перейти."),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setTextFormat(Qt::PlainText);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    Label3->setFont(arialNarrow(9.75));
    place(Label3, 240, 240, 4095, 855);

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &news::Label1_Click);
    Label1->add(0, QStringLiteral("На стартовую страницу"), 120, 1200, 4335);
    Label1->add(1, QStringLiteral("Я хочу посмотреть свою запись"), 120, 1560, 4335);

    setUpAccess();
}

void news::setUpAccess()
{
    setStartFocus();
    // The window's description is what a screen reader reads once as the window appears: the
    // text is the screen's whole message, and nothing else has the focus to carry it.
    setAccessibleDescription(Label3->text());
}

void news::Label1_Click(int index)
{
    switch (index) {
    case 0:
        goTo(ScreenName::Form1);
        break;
    case 1:
        // Goes straight to the reader with no password asked, unlike the start menu, whose diary
        // lines lead through the gate.
        goTo(ScreenName::readnote);
        break;
    }
}
