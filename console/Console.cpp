/*
 * Turns a program's arguments into either a go-ahead or an exit code, with help and errors worded
 * in Russian. A CommandLine registers its options with Qt's parser once, when constructed; parse()
 * then lays out the help through helpFor(), lets Qt split the arguments and answers help requests
 * or mistakes itself. Output goes through the terminal functions, errors to stderr by way of
 * refuse() and say(), requested help to stdout.
 */
#include "Console.h"

#include "Terminal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace console {

namespace {

QStringList helpNames()
{
    QStringList names{QStringLiteral("h"), QStringLiteral("help")};
#ifdef Q_OS_WIN
    names.prepend(QStringLiteral("?"));
#endif
    return names;
}

QCommandLineOption hidden(const QString &name)
{
    // The flag affects only Qt's own help; helpFor() leaves the option out because parse() never
    // puts it in the list it passes.
    QCommandLineOption option(name);
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    return option;
}

} // namespace

void say(std::FILE *stream, const QString &text)
{
    terminal::writeText(stream, qUtf8Printable(text + u'\n'));
}

int refuse(const QString &text)
{
    say(stderr, text);
    return 1;
}

QString helpFor(const QString &program,
                const QString &description,
                const QList<QCommandLineOption> &options,
                const QString &usage)
{
    // The keys are all built first, since the widest one sets the column where every description
    // starts.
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
    // One arg() call fills all the markers in a single pass, so a percent sign in a description is
    // not taken for a marker.
    QString text
        = QStringLiteral("Использование: %1 %2\n%3\n\nКлючи:\n").arg(program, usage, description);
    // Descriptions are wrapped at word breaks to end by column 79, as Qt wraps them.
    const QString indent(width + 4, u' ');
    // With "-h, --help" as the widest key, width is 10 and the indent 14. A line longer than the
    // indent already holds a word: at 72 characters it still takes a word of 6 (79), while one of
    // 7 moves down. A word too long for any line stands alone, unbroken.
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

// Not addHelpOption(): Qt words the help's headings and its own options in English.
CommandLine::CommandLine(const QString &description, const QList<QCommandLineOption> &options)
    : m_description(description)
    , m_options(options)
    , m_help(helpNames(), QStringLiteral("Показывает эту справку."))
    , m_helpAll(hidden(QStringLiteral("help-all")))
{
    // Registered first, as the parser turns down an option whose name is already taken.
    m_parser.addOption(m_help);
    m_parser.addOption(m_helpAll);
    m_parser.addOptions(m_options);
}

CommandLine::CommandLine(const QString &description,
                         const QList<QCommandLineOption> &options,
                         const QString &usage,
                         int positionals)
    : CommandLine(description, options)
{
    m_usage = usage;
    m_positionals = positionals;
}

bool writeOut(const QByteArray &bytes)
{
    return terminal::writeBytes(stdout, bytes.constData(), std::size_t(bytes.size()));
}

// Returns the exit code to end with, or nothing when the program should go on. The list must hold
// the program's name first, even without arguments.
std::optional<int> CommandLine::parse(QStringList arguments)
{
    QList<QCommandLineOption> shown{m_help};
    shown += m_options;
    const QString helpText
        = helpFor(QFileInfo(arguments.constFirst()).fileName(), m_description, shown, m_usage);
    // Not process(): Qt would print the help and its errors in the system's code page, which a
    // Windows console does not show.
    // Nor errorText(): it is English.
#ifdef Q_OS_WIN
    // Windows' own programs take "/?" for their help.
    std::replace(arguments.begin(), arguments.end(), QStringLiteral("/?"), QStringLiteral("-?"));
#endif
    if (!m_parser.parse(arguments)) {
        const QStringList unknown = m_parser.unknownOptionNames();
        const QString why
            = unknown.isEmpty() ? QStringLiteral(
                  "ключ без значения, которое ему нужно, или со значением, которого он не берёт")
                                : QStringLiteral("неизвестный ключ %1").arg(unknown.constFirst());
        return refuse(
            QStringLiteral("%1: %2\n\n%3").arg(QCoreApplication::applicationName(), why, helpText));
    }
    if (m_parser.isSet(m_help) || m_parser.isSet(m_helpAll)) {
        terminal::writeText(stdout, qUtf8Printable(helpText));
        return 0;
    }
    // Too few arguments pass here, so the caller has to check for that. With one allowed and "a b"
    // given, at(1) names "b".
    if (m_parser.positionalArguments().size() > m_positionals) {
        return refuse(QStringLiteral("Лишний аргумент: %1\n\n%2")
                          .arg(m_parser.positionalArguments().at(m_positionals), helpText));
    }
    return std::nullopt;
}

} // namespace console
