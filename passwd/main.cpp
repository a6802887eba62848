#include "Terminal.h"

#include "store/Password.h"
#include "store/ProgramFolder.h"
#include "store/Settings.h"
#include "wording/Messages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sodium.h>

namespace {

void say(FILE *stream, const QString &text)
{
    terminal::writeText(stream, qUtf8Printable(text + u'\n'));
}

int refuse(const QString &text)
{
    say(stderr, text);
    return 1;
}

// Why the box could never take this password, or empty when it could.
QString whyUnusable(const QString &password, bool tooLong)
{
    if (password.isEmpty() && !tooLong)
        return QStringLiteral("Пароль не может быть пустым. Пароль не изменён.");
    if (tooLong || password.size() > store::maxPasswordLength)
        return QStringLiteral("Пароль длиннее %1 символов: в поле пароля программы помещается не "
                              "больше %1. Пароль не изменён.")
            .arg(store::maxPasswordLength);
    for (const QChar c : password) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("В пароле есть управляющие символы, их нельзя набрать в поле "
                                  "пароля. Пароль не изменён.");
    }
    return {};
}

// The help as Qt lays it out, in Russian: the usage line, the description, the keys.
QString helpFor(const QString &program,
                const QString &description,
                const QList<QCommandLineOption> &options)
{
    QStringList keys;
    qsizetype width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList names;
        for (const QString &name : option.names())
            names += (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString key = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            key += QStringLiteral(" <%1>").arg(option.valueName());
        keys += key;
        width = std::max(width, key.size());
    }
    QString text
        = QStringLiteral("Использование: %1 [ключи]\n%2\n\nКлючи:\n").arg(program, description);
    // Descriptions are wrapped at word breaks to end by column 79, as Qt wraps them.
    const QString indent(width + 4, u' ');
    for (qsizetype i = 0; i < options.size(); ++i) {
        QString line
            = QStringLiteral("  ") + keys.at(i).leftJustified(width) + QStringLiteral("  ");
        for (const QString &word : options.at(i).description().split(u' ')) {
            if (line.size() > indent.size() && line.size() + 1 + word.size() > 79) {
                text += line + u'\n';
                line = indent;
            } else if (line.size() > indent.size()) {
                line += u' ';
            }
            line += word;
        }
        text += line + u'\n';
    }
    return text;
}

int setPassword(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumidary-passwd"));

    QCommandLineParser parser;
    const QString description = QStringLiteral(
        "Задаёт пароль доступа к ежедневнику Lumidary.\n"
        "С терминала новый пароль читается дважды, без отображения; иначе одной строкой со "
        "стандартного ввода.");
    QStringList helpNames{QStringLiteral("h"), QStringLiteral("help")};
#ifdef Q_OS_WIN
    helpNames.prepend(QStringLiteral("?"));
#endif
    // Not addHelpOption(): Qt words the help's headings and its own options in English.
    const QCommandLineOption helpOption(helpNames, QStringLiteral("Показывает эту справку."));
    QCommandLineOption helpAllOption(QStringLiteral("help-all"));
    helpAllOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption settingsOption(
        {QStringLiteral("s"), QStringLiteral("settings")},
        QStringLiteral("Файл настроек; без этого ключа lumidary.ini рядом с этой программой."),
        QStringLiteral("файл"));
    parser.addOption(helpOption);
    parser.addOption(helpAllOption);
    parser.addOption(settingsOption);
    const QString helpText
        = helpFor(QFileInfo(QCoreApplication::arguments().constFirst()).fileName(),
                  description,
                  {helpOption, settingsOption});
    // Not process(): Qt would print the help and its errors in the system's code page, which a
    // Windows console does not show.
    // Nor errorText(): it is English.
    QStringList arguments = QCoreApplication::arguments();
#ifdef Q_OS_WIN
    // Windows' own programs take "/?" for their help.
    std::replace(arguments.begin(), arguments.end(), QStringLiteral("/?"), QStringLiteral("-?"));
#endif
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString why
            = unknown.isEmpty() ? QStringLiteral(
                  "ключ без значения, которое ему нужно, или со значением, которого он не берёт")
                                : QStringLiteral("неизвестный ключ %1").arg(unknown.constFirst());
        return refuse(
            QStringLiteral("%1: %2\n\n%3").arg(QCoreApplication::applicationName(), why, helpText));
    }
    if (parser.isSet(helpOption) || parser.isSet(helpAllOption)) {
        terminal::writeText(stdout, qUtf8Printable(helpText));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return refuse(QStringLiteral("Лишний аргумент: %1\n\n%2")
                          .arg(parser.positionalArguments().first(), helpText));
    }

    const QString settingsPath
        = QFileInfo(parser.isSet(settingsOption) ? parser.value(settingsOption)
                                                 : store::settingsFile(store::programFolder()))
              .absoluteFilePath();
    if (!parser.isSet(settingsOption) && store::programFolder().isEmpty())
        return refuse(QStringLiteral("Не удалось узнать, в какой папке лежит эта программа, а "
                                     "файл настроек лежит в ней; укажите его ключом --settings. "
                                     "Пароль не изменён."));

    // Room for far more than ten characters, so a longer line is seen as such and not cut.
    char first[64] = {};
    char second[64] = {};
    bool tooLong = false;
    bool secondTooLong = false;
    const bool fromTerminal = terminal::inputIsTerminal();
    terminal::readLine(
        fromTerminal ? "Новый пароль: " : nullptr, fromTerminal, first, sizeof first, tooLong);
    bool same = true;
    if (fromTerminal) {
        terminal::readLine("Ещё раз: ", true, second, sizeof second, secondTooLong);
        same = tooLong == secondTooLong && std::strcmp(first, second) == 0;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString password = utf8.decode(QByteArrayView(first, qsizetype(std::strlen(first))));
    const bool decoded = !utf8.hasError();
    sodium_memzero(first, sizeof first);
    sodium_memzero(second, sizeof second);
    const auto wipe = [&password] { std::fill(password.begin(), password.end(), QChar()); };

    QString why;
    if (!same)
        why = QStringLiteral("Пароли не совпадают. Пароль не изменён.");
    else if (!decoded)
        why = QStringLiteral("Пароль не в кодировке UTF-8. Пароль не изменён.");
#ifdef Q_OS_WIN
    // cmd pipes "echo 654321 | ..." with the space before the bar, which the user never meant.
    else if (!fromTerminal
             && (password.endsWith(QLatin1Char(' ')) || password.endsWith(QLatin1Char('\t'))))
        why = QStringLiteral("Пароль со стандартного ввода кончается пробелом или табуляцией: "
                             "cmd ставит пробел перед «|» (echo 654321 | lumidary-passwd.exe). "
                             "Напишите «|» сразу за паролем (echo 654321| lumidary-passwd.exe) "
                             "или введите пароль в консоли. Пароль не изменён.");
#endif
    else
        why = whyUnusable(password, tooLong);
    if (!why.isEmpty()) {
        wipe();
        return refuse(why);
    }

    const QByteArray hash = store::hashPassword(password);
    wipe();
    if (hash.isEmpty())
        return refuse(QStringLiteral("Не хватило памяти, чтобы вычислить хеш пароля. Пароль не "
                                     "изменён."));

    const store::SaveResult saved = store::writePasswordHash(settingsPath, hash);
    // The new hash stands in the file though the disk did not confirm it: the diary takes the new
    // password now. Neither 0 (all is well, on a disk that just failed) nor 1 (nothing changed).
    if (!saved.ok && saved.failure.written) {
        say(stderr,
            QStringLiteral("Новый пароль записан в файл\n%1\nи уже действует, но система не "
                           "подтвердила, что файл записан на диск (%2).")
                .arg(saved.failure.path, shell::failureReason(saved.failure)));
        return 2;
    }
    if (!saved.ok)
        return refuse(QStringLiteral("Не удалось записать файл настроек\n%1\n(%2).\nПароль не "
                                     "изменён.")
                          .arg(saved.failure.path, shell::failureReason(saved.failure)));
    say(stdout,
        QStringLiteral("Пароль доступа записан в %1").arg(QDir::toNativeSeparators(settingsPath)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = setPassword(argc, argv);
    terminal::holdOwnConsoleWindow();
    return status;
}
