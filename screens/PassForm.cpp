#include "PassForm.h"

#include "ScreenTable.h"
#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/MenuLabels.h"
#include "shell/Shell.h"
#include "store/Password.h"
#include "store/Settings.h"
#include "store/Worker.h"
#include "wording/Messages.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>

#include <memory>

using namespace shell;
using namespace screens;

namespace {

// What sets the password: the password program beside this one.
QString passwdCommand()
{
    return QDir::toNativeSeparators(platform::AppPath() + QStringLiteral("/lumidary-passwd"));
}

// The screens the gate leads to; any other target has nowhere to go.
bool isDiaryScreen(const QString &target)
{
    return target == QLatin1String("readnote") || target == QLatin1String("addnote");
}

} // namespace

PassForm::PassForm(Shell &shell)
    : Screen(shell, ScreenName::PassForm)
{
    setDesign(QStringLiteral("Lumidary#ChangePassLogin"), 4455, 2340, 4230, 3660);

    Label2 = new QLabel(QStringLiteral("По какой-то причине программе пришлось спросить"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    place(Label2, 220, 240, 4035, 435);

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    // The mask character is the style's to choose; this is the one documented way to name it.
    Text1->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 35; }"));
    Text1->setMaxLength(store::maxPasswordLength);
    Text1->setAlignment(Qt::AlignCenter);
    setTag(Text1, QString());
    place(Text1, 240, 720, 3975, 375);

    Label1 = new MenuLabels(this);
    connect(Label1, &MenuLabels::clicked, this, &PassForm::Label1_Click);
    Label1->add(0, QStringLiteral("Я ввёл и готов проследовать дальше."), 240, 1200, 3975);
    Label1->add(1, QStringLiteral("Я не знаю пароль и хочу вернуться."), 240, 1560, 3975);

    setUpAccess();
}

void PassForm::setUpAccess()
{
    Text1->setAccessibleName(QStringLiteral("Пароль"));
    Label1->setTabOrderAfter({Text1});
    setStartFocus(Text1);
}

void PassForm::Form_Load()
{
    // Replaces the constructor's single line with the full prompt in two lines.
    Label2->setText(QStringLiteral("По какой-то причине программе пришлось спросить") + u'\n'
                    + QStringLiteral("у Вас пароль. Если знаете пароль — введите его."));
}

void PassForm::setDestination(const QString &screen)
{
    setTag(Text1, screen);
}

void PassForm::Label1_Click(int index)
{
    if (m_check)
        return;
    switch (index) {
    case 0: {
        const QString target = tag(Text1);
        // The only copy of the typed bytes, wiped by the check once it is done.
        auto typed = std::make_shared<QByteArray>(Text1->text().toUtf8());
        m_check = new QFutureWatcher<store::PasswordCheck>(this);
        connect(m_check, &QFutureWatcherBase::finished, this, [this, target] {
            const store::PasswordCheck check = m_check->result();
            m_check->deleteLater();
            m_check = nullptr;
            // What the check found is shown as an action of its own: a message box holds back
            // presses as any other does.
            act([this, check, target] { checked(check, target); });
        });
        // Read at the click, not at load: the gate costs nothing until it is used.
        m_check->setFuture(store::startReading<store::PasswordCheck>(
            [settings = store::settingsFile(platform::AppPath()), typed] {
                return store::checkPassword(settings, *typed);
            }));
        // The hash takes the time of building the target several times over: the target is
        // built meanwhile, unseen, and shown complete once the password proves right. Its first
        // frame is drawn unseen on a later turn of the event loop, once what its load started
        // (the reader's listing) has come in.
        if (isDiaryScreen(target)) {
            if (Screen *prepared = shell().Prepare(target); prepared && prepared->finishLoad()) {
                QMetaObject::invokeMethod(
                    prepared, [prepared] { prepared->prepareShowing(); }, Qt::QueuedConnection);
            }
        }
        break;
    }
    case 1:
        goTo(ScreenName::Form1);
        break;
    }
}

void PassForm::checked(const store::PasswordCheck &check, const QString &target)
{
    if (!check.opens && isDiaryScreen(target))
        shell().Close(target);
    if (check.setting.status != store::PasswordHash::Ok) {
        platform::MsgBox(wording::noPasswordText(check.setting, passwdCommand()),
                         platform::MsgIcon::Critical);
        return;
    }
    if (!check.opens) {
        // A wrong password is met with silence; a password no one can type is not.
        if (check.emptyPassword)
            platform::MsgBox(wording::noPasswordText(check.setting, passwdCommand(), true),
                             platform::MsgIcon::Critical);
        return;
    }
    if (target == QLatin1String("readnote"))
        goTo(ScreenName::readnote);
    else if (target == QLatin1String("addnote"))
        goTo(ScreenName::addnote);
    // Anywhere else there is nowhere to go, and closing would end the program.
}
