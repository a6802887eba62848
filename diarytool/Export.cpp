#include "Commands.h"

#include "console/Console.h"

#include <optional>

namespace diarytool {

int runExport(const ToolContext &, const QStringList &arguments)
{
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("В каком виде: text, markdown, json или html."),
                                    QStringLiteral("вид"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("Файл, в который записать; без этого ключа на стандартный вывод."),
        QStringLiteral("файл"));
    console::CommandLine commandLine(
        QStringLiteral("Выводит все дни ежедневника и блокнот одним файлом в UTF-8."),
        {format, output});
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    return console::refuse(QStringLiteral("Эта команда ещё не готова."));
}

} // namespace diarytool
