#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

// What the diary's console programs share: their words on the terminal, and a command line whose
// help and refusals are in Russian.
namespace console {

// Writes text and a line break to stdout or stderr as the terminal shows it.
void say(std::FILE *stream, const QString &text);

// Says text on stderr and returns the status of a program that changed nothing, 1.
int refuse(const QString &text);

// The help as Qt lays it out, in Russian: the usage line (the program, then usage), the
// description, the keys.
QString helpFor(const QString &program,
                const QString &description,
                const QList<QCommandLineOption> &options,
                const QString &usage = QStringLiteral("[ключи]"));

// Writes bytes as they are to stdout (a file or a pipe), or as text where stdout is the terminal;
// false when the system did not take them all.
bool writeOut(const QByteArray &bytes);

// A console program's keys, with -h and --help (and "/?" on Windows) for its help.
class CommandLine
{
public:
    CommandLine(const QString &description, const QList<QCommandLineOption> &options);
    // A command that takes up to positionals arguments besides its keys, shown in usage after the
    // program's name ("import ФАЙЛ [ключи]").
    CommandLine(const QString &description,
                const QList<QCommandLineOption> &options,
                const QString &usage,
                int positionals);

    // The status to end with when the arguments leave nothing more to do: 0 once the help is
    // shown, 1 when they are refused (said with the help). Nothing when the program goes on.
    std::optional<int> parse(QStringList arguments);

    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    QStringList positionalArguments() const { return m_parser.positionalArguments(); }

private:
    QCommandLineParser m_parser;
    QString m_description;
    QList<QCommandLineOption> m_options;
    QString m_usage = QStringLiteral("[ключи]");
    int m_positionals = 0;
    QCommandLineOption m_help;
    QCommandLineOption m_helpAll;
};

} // namespace console
