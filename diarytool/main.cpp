/*
 * Picks the command named on the command line and runs it on a diary folder. The --folder key is
 * taken out of the arguments first, wherever it stands; the first argument left is then the
 * command's name, looked up in a table. The rest goes to that command together with a context
 * holding the folder, and its result becomes the exit status.
 */
#include "Commands.h"

#include "console/Console.h"
#include "console/Terminal.h"
#include "store/ProgramFolder.h"
#include "wording/Messages.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

struct CommandEntry
{
    // Compared exactly, case included, and read as Latin-1, while the summary is read as UTF-8.
    const char *name;
    diarytool::Command run;
    const char *summary; // one line of the help, in Russian
};

// Each command is one row; its keys and help are its own.
const CommandEntry commands[] = {
    {"export",
     diarytool::runExport,
     "весь ежедневник и блокнот одним файлом: text, markdown, json или html"},
    {"import", diarytool::runImport, "записи из файла JSON: своего, Day One или jrnl"},
    {"versions", diarytool::runVersions, "сохранённые версии дней и блокнота, сначала новые"},
    {"restore", diarytool::runRestore, "возвращает день или весь ежедневник к версии"},
};

const QString folderKey = QStringLiteral("--folder");

QString usageText(const QString &program)
{
    QString text = QStringLiteral("Использование: %1 [--folder <папка>] <команда> [ключи]\n"
                                  "Переносит ежедневник Lumidary в другие программы и из них.\n\n"
                                  "Команды:\n")
                       .arg(program);
    // The longest name sets the column: "versions" has 8 letters, so "export" is padded with two
    // spaces.
    qsizetype width = 0;
    for (const CommandEntry &command : commands)
        width = std::max(width, qsizetype(qstrlen(command.name)));
    for (const CommandEntry &command : commands)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(command.name).leftJustified(width),
                         QString::fromUtf8(command.summary));
    text += QStringLiteral(
                "\nКлючи:\n"
                "  -h, --help         Показывает эту справку.\n"
                "  --folder <папка>   Папка ежедневника (та, в которой лежит date/notes); без "
                "этого\n"
                "                     ключа папка рядом с этой программой.\n\n"
                "Справка по команде: %1 <команда> --help\n")
                .arg(program);
    return text;
}

// Asked only about the argument in the command's place; a --help after a command's name is left
// for that command to handle.
bool isHelp(const QString &argument)
{
    return argument == QLatin1String("-h") || argument == QLatin1String("--help")
#ifdef Q_OS_WIN
           || argument == QLatin1String("/?") || argument == QLatin1String("-?")
#endif
        ;
}

int runTool(int argc, char *argv[])
{
    // Has to exist before QCoreApplication::arguments() is called below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumidary-diary"));
    const QString program = QCoreApplication::applicationName();

    // --folder may stand anywhere, before the command or among its keys.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QString folder;
    bool named = false;
    // The index moves on only when nothing was removed, since a removal brings the next argument
    // to the same place. With "--folder A export", A is taken from 1, the key from 0, and "export"
    // is then at 0.
    for (qsizetype i = 0; i < arguments.size();) {
        const QString &argument = arguments.at(i);
        // Everything from "--" on is left for the command, even a --folder.
        if (argument == QLatin1String("--"))
            break;
        if (argument == folderKey || argument.startsWith(folderKey + u'=')) {
            if (argument == folderKey && i + 1 == arguments.size())
                return console::refuse(QStringLiteral("%1: ключу --folder нужна папка\n\n%2")
                                           .arg(program, usageText(program)));
            // For "--folder=/a" the key is 8 characters long, so mid(9) gives "/a". The reference
            // argument is not used once the list has changed. When the key is repeated, the last
            // folder wins.
            folder = argument == folderKey ? arguments.takeAt(i + 1)
                                           : argument.mid(folderKey.size() + 1);
            arguments.removeAt(i);
            named = true;
            continue;
        }
        ++i;
    }

    if (arguments.isEmpty())
        return console::refuse(
            QStringLiteral("%1: не указана команда\n\n%2").arg(program, usageText(program)));
    const QString name = arguments.takeFirst();
    if (isHelp(name)) {
        console::writeOut(usageText(program).toUtf8());
        return 0;
    }
    const CommandEntry *found = nullptr;
    for (const CommandEntry &command : commands) {
        if (name == QLatin1String(command.name))
            found = &command;
    }
    if (!found)
        return console::refuse(QStringLiteral("%1: неизвестная команда %2\n\n%3")
                                   .arg(program, name, usageText(program)));

    // Tested after the name is known, so the general help and the message on an unknown command
    // need no folder.
    if (!named && store::programFolder().isEmpty())
        return console::refuse(wording::diaryFolderUnknownText());
    // A relative folder is taken from the current directory.
    const QString programFolder
        = named ? QFileInfo(folder).absoluteFilePath() : store::programFolder();
    const diarytool::ToolContext context{programFolder, store::DiaryFolders(programFolder)};
    // Stands where the program's name was removed, since the parser is given a list that begins
    // with it, as in "lumidary-diary restore".
    arguments.prepend(program + u' ' + name);
    return found->run(context, arguments);
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = runTool(argc, argv);
    // The application object lives in runTool and is already gone here.
    terminal::holdOwnConsoleWindow();
    return status;
}
