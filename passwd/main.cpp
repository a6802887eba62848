#include "console/Console.h"
#include "console/Terminal.h"
#include "store/Password.h"
#include "store/ProgramFolder.h"
#include "store/Settings.h"
#include "wording/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include <sodium.h>

namespace {

// What was typed for the new password. Its text is wiped once hashed, and at the latest when it
// goes; it is never copied.
struct NewPassword
{
    NewPassword() = default;
    NewPassword(const NewPassword &) = delete;
    NewPassword &operator=(const NewPassword &) = delete;
    ~NewPassword() { wipe(); }

    void wipe() { std::fill(text.begin(), text.end(), QChar()); }

    QString text;
    bool fromTerminal = false;
    bool same = true; // both lines alike; one line from a pipe always is
    bool decoded = true;
    bool tooLong = false;
};

// The settings file to write, from the command line or beside this program; the status to end
// with when there is nothing more to do.
std::optional<int> parseArguments(QString &settingsPath)
{
    const QCommandLineOption settingsOption(
        {QStringLiteral("s"), QStringLiteral("settings")},
        QStringLiteral("Файл настроек; без этого ключа lumidary.ini рядом с этой программой."),
        QStringLiteral("файл"));
    console::CommandLine commandLine(
        QStringLiteral("Задаёт пароль доступа к ежедневнику Lumidary.\n"
                       "С терминала новый пароль читается дважды, без отображения; иначе одной "
                       "строкой со стандартного ввода."),
        {settingsOption});
    if (const std::optional<int> done = commandLine.parse(QCoreApplication::arguments()))
        return done;

    const bool named = commandLine.isSet(settingsOption);
    if (!named && store::programFolder().isEmpty())
        return console::refuse(wording::settingsFolderUnknownText());
    settingsPath = QFileInfo(named ? commandLine.value(settingsOption)
                                   : store::settingsFile(store::programFolder()))
                       .absoluteFilePath();
    return std::nullopt;
}

// From a terminal twice, unseen; otherwise one line of standard input.
void readPassword(NewPassword &typed)
{
    // Room for far more than ten characters, so a longer line is seen as such and not cut.
    char first[64] = {};
    char second[64] = {};
    bool secondTooLong = false;
    typed.fromTerminal = terminal::inputIsTerminal();
    terminal::readLine(typed.fromTerminal ? "Новый пароль: " : nullptr,
                       typed.fromTerminal,
                       first,
                       sizeof first,
                       typed.tooLong);
    if (typed.fromTerminal) {
        terminal::readLine("Ещё раз: ", true, second, sizeof second, secondTooLong);
        typed.same = typed.tooLong == secondTooLong && std::strcmp(first, second) == 0;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    typed.text = utf8.decode(QByteArrayView(first, qsizetype(std::strlen(first))));
    typed.decoded = !utf8.hasError();
    sodium_memzero(first, sizeof first);
    sodium_memzero(second, sizeof second);
}

// Why the password is not to be set, or empty when it may be: the box could never take it.
QString checkPassword(const NewPassword &typed)
{
    if (!typed.same)
        return QStringLiteral("Пароли не совпадают. Пароль не изменён.");
    if (!typed.decoded)
        return QStringLiteral("Пароль не в кодировке UTF-8. Пароль не изменён.");
#ifdef Q_OS_WIN
    // cmd pipes "echo 654321 | ..." with the space before the bar, which the user never meant.
    if (!typed.fromTerminal
        && (typed.text.endsWith(QLatin1Char(' ')) || typed.text.endsWith(QLatin1Char('\t'))))
        return QStringLiteral("Пароль со стандартного ввода кончается пробелом или табуляцией: "
                              "cmd ставит пробел перед «|» (echo 654321 | lumidary-passwd.exe). "
                              "Напишите «|» сразу за паролем (echo 654321| lumidary-passwd.exe) "
                              "или введите пароль в консоли. Пароль не изменён.");
#endif
    if (typed.text.isEmpty() && !typed.tooLong)
        return QStringLiteral("Пароль не может быть пустым. Пароль не изменён.");
    if (typed.tooLong || typed.text.size() > store::maxPasswordLength)
        return QStringLiteral("Пароль длиннее %1 символов: в поле пароля программы помещается не "
                              "больше %1. Пароль не изменён.")
            .arg(store::maxPasswordLength);
    for (const QChar c : typed.text) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("В пароле есть управляющие символы, их нельзя набрать в поле "
                                  "пароля. Пароль не изменён.");
    }
    return {};
}

// The password's hash into the settings file; the status to end with.
int writePassword(const QString &settingsPath, NewPassword &typed)
{
    const QByteArray hash = store::hashPassword(typed.text);
    typed.wipe();
    if (hash.isEmpty())
        return console::refuse(QStringLiteral("Не хватило памяти, чтобы вычислить хеш пароля. "
                                              "Пароль не изменён."));

    const store::SaveResult saved = store::writePasswordHash(settingsPath, hash);
    // The new hash stands in the file though the disk did not confirm it: the diary takes the new
    // password now. Neither 0 (all is well, on a disk that just failed) nor 1 (nothing changed).
    if (!saved.ok && saved.failure.written) {
        console::say(stderr,
                     QStringLiteral("Новый пароль записан в файл\n%1\nи уже действует, но система "
                                    "не подтвердила, что файл записан на диск (%2).")
                         .arg(saved.failure.path, wording::failureReason(saved.failure)));
        return 2;
    }
    if (!saved.ok)
        return console::refuse(QStringLiteral("Не удалось записать файл настроек\n%1\n(%2).\n"
                                              "Пароль не изменён.")
                                   .arg(saved.failure.path, wording::failureReason(saved.failure)));
    console::say(
        stdout,
        QStringLiteral("Пароль доступа записан в %1").arg(QDir::toNativeSeparators(settingsPath)));
    return 0;
}

int setPassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumidary-passwd"));

    QString settingsPath;
    if (const std::optional<int> done = parseArguments(settingsPath))
        return *done;
    NewPassword typed;
    readPassword(typed);
    if (const QString why = checkPassword(typed); !why.isEmpty())
        return console::refuse(why);
    return writePassword(settingsPath, typed);
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = setPassword(argc, argv);
    terminal::holdOwnConsoleWindow();
    return status;
}
