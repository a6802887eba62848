#include "Platform.h"

#include "FindBox.h"
#include "Platform_p.h"

#include "store/CodePage.h"
#include "store/ProgramFolder.h"
#include "store/Settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>

#include <ctime>

namespace platform {

QString strftimeWith(const char *format, const struct tm &time)
{
    char buffer[256];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return QString::fromLocal8Bit(buffer, qsizetype(length));
}

namespace {

// Lays the buttons out as Windows does whatever the desktop's theme prefers: a GNOME-like
// theme puts "Нет" before "Да".
class WindowsButtonOrder : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint,
                  const QStyleOption *option,
                  const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::WinLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The same look on every desktop: the program's palette, the font a box has without a desktop
// theme, and Windows' order of the buttons.
std::unique_ptr<QMessageBox>
boxFor(QMessageBox::Icon icon, const QString &text, const QString &title)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text);
    box->setPalette(QApplication::palette());
    setBoxFont(*box);
    if (auto *buttons = box->findChild<QDialogButtonBox *>()) {
        auto *order = new WindowsButtonOrder(QApplication::style()->name());
        order->setParent(box.get());
        buttons->setStyle(order);
    }
    return box;
}

} // namespace

std::unique_ptr<QMessageBox> messageBoxFor(const QString &text, MsgIcon icon, const QString &title)
{
    auto box = boxFor(icon == MsgIcon::Information ? QMessageBox::Information
                      : icon == MsgIcon::Critical  ? QMessageBox::Critical
                                                   : QMessageBox::NoIcon,
                      text,
                      title);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox>
questionBoxFor(const QString &text, const QString &title, bool yesByDefault)
{
    auto box = boxFor(QMessageBox::Question, text, title);
    QPushButton *yes = box->addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    box->setDefaultButton(yesByDefault ? yes : no);
    box->setEscapeButton(yesByDefault ? yes : no);
    return box;
}

namespace {

Hooks defaultHooks()
{
    Hooks h;
    h.messageBox = [](const QString &text, MsgIcon icon, const QString &title) {
        messageBoxFor(text, icon, title)->exec();
    };
    h.question = [](const QString &text, const QString &title) {
        const std::unique_ptr<QMessageBox> box = questionBoxFor(text, title);
        box->exec();
        return box->clickedButton()
               && box->buttonRole(box->clickedButton()) == QMessageBox::YesRole;
    };
    h.offer = [](const QString &text, const QString &title) {
        const std::unique_ptr<QMessageBox> box = questionBoxFor(text, title, true);
        box->exec();
        return !box->clickedButton()
               || box->buttonRole(box->clickedButton()) != QMessageBox::NoRole;
    };
    h.findBox = findBoxDialog;
    h.openUrl = shellOpen;
    h.dateText = [] { return formatSystemDate(localNow()); };
    h.timeText = [] { return formatSystemTime(localNow()); };
    h.quit = [] { QCoreApplication::exit(0); };
    return h;
}

} // namespace

Hooks &hooks()
{
    static Hooks live = defaultHooks();
    return live;
}

void resetHooks()
{
    hooks() = defaultHooks();
}

QString AppPath()
{
    const QString &set = hooks().appPath;
    return set.isEmpty() ? store::programFolder() : set;
}

namespace {

// The date and the time go into day files, which are Windows-1251: where the locale writes them
// with characters it cannot hold (時 分 秒, Persian digits), every entry would be refused, so the
// fixed Russian formats stand in.
QString inCodePageOr(const QString &text, const char *fixedFormat)
{
    return store::fitsCodePage(text) ? text : strftimeWith(fixedFormat, localNow());
}

} // namespace

QString DateText()
{
    return inCodePageOr(hooks().dateText(), "%d.%m.%Y");
}

QString TimeText()
{
    return inCodePageOr(hooks().timeText(), "%H:%M:%S");
}

void MsgBox(const QString &text, MsgIcon icon, const QString &title)
{
    hooks().messageBox(text, icon, title.isEmpty() ? applicationTitle() : title);
}

bool Ask(const QString &text, const QString &title)
{
    return hooks().question(text, title.isEmpty() ? applicationTitle() : title);
}

bool Offer(const QString &text, const QString &title)
{
    return hooks().offer(text, title.isEmpty() ? applicationTitle() : title);
}

std::optional<QString> FindBox(const QString &prompt, const QString &text, const QString &title)
{
    return hooks().findBox(prompt, text, title.isEmpty() ? applicationTitle() : title);
}

namespace {

// The characters a web address may not hold as they are, though people write them so
// ("https://example.org/a b"): percent-encoded, the address is the one its writer meant. A lone
// "%" is left alone, since it may begin an encoding already made.
QString withUnsafeCharactersEncoded(const QString &address)
{
    static const QString unsafe = QStringLiteral(" \"<>\\^`{|}");
    QString encoded;
    for (const QChar c : address) {
        if (unsafe.contains(c))
            encoded += u'%' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            encoded += c;
    }
    return encoded;
}

} // namespace

void ShellExecuteA(HWND owner,
                   const char *operation,
                   const QString &file,
                   const char *parameters,
                   const char *directory,
                   int showCommand)
{
    Q_UNUSED(owner)
    Q_UNUSED(parameters)
    Q_UNUSED(directory)
    Q_UNUSED(showCommand)
    if (qstricmp(operation, "Open") != 0)
        return;
    const QString written = file.trimmed();
    if (written.isEmpty())
        return;
    // The address comes from a settings file: never let it name a program or a local file.
    const QUrl url(withUnsafeCharactersEncoded(written), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    QString why;
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        why = QStringLiteral("— не адрес http или https");
    else if (!url.isValid())
        why = QStringLiteral("записан с ошибкой");
    else if (url.host().isEmpty())
        why = QStringLiteral("не называет сайта");
    if (why.isEmpty()) {
        hooks().openUrl(url);
        return;
    }
    MsgBox(QStringLiteral("Сайт автора не открыт: адрес «%1» %2.\nИсправьте его в файле "
                          "настроек\n%3")
               .arg(written, why, QDir::toNativeSeparators(store::settingsFile(AppPath()))));
}

} // namespace platform
