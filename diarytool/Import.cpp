#include "Commands.h"

#include "console/Console.h"

#include <optional>

namespace diarytool {

int runImport(const ToolContext &, const QStringList &arguments)
{
    console::CommandLine commandLine(QStringLiteral("Добавляет в ежедневник записи из файла JSON."),
                                     {},
                                     QStringLiteral("<файл> [ключи]"),
                                     1);
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    return console::refuse(QStringLiteral("Эта команда ещё не готова."));
}

} // namespace diarytool
