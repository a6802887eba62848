/*
 * Carries out the commands that list saved versions and bring the diary back to one of them. Each
 * parses its own arguments first, then asks store for the data and turns the answer into Russian
 * text for the console. Restoring goes in two stages: a plan is made and shown, and the same plan
 * is handed on to be carried out once the user agrees or has passed --yes. Whatever
 * console::refuse returns becomes the exit status of a command that stops early.
 */
#include "Commands.h"

#include "console/Console.h"
#include "console/Terminal.h"
#include "store/Versions.h"
#include "wording/Messages.h"

#include <QDir>

#include <optional>

namespace diarytool {

namespace {

// Both values go into one arg call, so a "%1" inside a path is not taken for a placeholder.
QString failureLine(const store::Failure &failure)
{
    return QStringLiteral("%1: %2").arg(failure.path, wording::failureReason(failure));
}

// A moment as the user names it: a day (ГГГГ-ММ-ДД) or a slot of one as versions lists it.
std::optional<store::Slot> momentOf(const QString &text)
{
    const store::Slot slot = store::slotNamed(text);
    if (!slot.isValid())
        return std::nullopt;
    return slot;
}

// Only "да" (or "д", "yes", "y") overwrites; anything else, or no answer, leaves the diary.
bool confirmed(const QString &question)
{
    // Room for far more than "да", which takes four bytes in UTF-8; a line that does not fit sets
    // tooLong and counts as a no.
    char answer[64];
    bool tooLong = false;
    // Kept in a variable because constData() points into it for the whole call.
    const QByteArray prompt = question.toUtf8();
    if (!terminal::readLine(prompt.constData(), false, answer, sizeof answer, tooLong) || tooLong)
        return false;
    // Spaces around the answer and its case do not matter: " ДА " becomes "да".
    const QString said = QString::fromUtf8(answer).trimmed().toLower();
    return said == QStringLiteral("да") || said == QStringLiteral("д")
           || said == QLatin1String("yes") || said == QLatin1String("y");
}

} // namespace

int runVersions(const ToolContext &context, const QStringList &arguments)
{
    console::CommandLine commandLine(
        QStringLiteral("Показывает сохранённые версии дней и блокнота (note), сначала новые, с их "
                       "размерами, и версии, которые сохранить не удалось."),
        {},
        QStringLiteral("[ДЕНЬ]"),
        1);
    // A value here is the status to end with, so the command stops before it reads any versions.
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    const QString file = commandLine.positionalArguments().value(0);
    const store::VersionList list = store::listVersions(context.folders, file);
    // Only this failure ends the listing. Versions that were missed and entries that were skipped
    // are reported below as part of the list, and the status stays 0.
    if (!list.failure.isEmpty())
        return console::refuse(
            QStringLiteral("Не удалось прочитать версии: %1").arg(failureLine(list.failure)));
    QString text;
    if (list.kept.isEmpty())
        text += QStringLiteral("Сохранённых версий нет.\n");
    // Slots are padded to 13 characters and sizes set to the right in 10, so the columns line up:
    // 1234 gets six spaces before it. A longer value is not cut, it only pushes its row to the
    // right.
    for (const store::KeptVersion &kept : list.kept)
        text += QStringLiteral("%1  %2 байт  %3\n")
                    .arg(kept.slot.leftJustified(13),
                         QString::number(kept.size).rightJustified(10),
                         kept.file);
    for (const store::MissedVersion &missed : list.missed)
        text += QStringLiteral("Не удалось сохранить версию %1 за %2: %3\n")
                    .arg(missed.file, missed.slot, wording::failureReason(missed.failure));
    for (const QString &refused : list.refused)
        text += QStringLiteral("Пропущено, не папка и не файл версии: %1\n")
                    .arg(QDir::toNativeSeparators(refused));
    console::writeOut(text.toUtf8());
    return 0;
}

int runRestore(const ToolContext &context, const QStringList &arguments)
{
    const QCommandLineOption from(
        QStringLiteral("from"),
        QStringLiteral("Вернуть ДЕНЬ таким, каким он был в начале этого дня (ГГГГ-ММ-ДД)."),
        QStringLiteral("дата"));
    const QCommandLineOption asOf(
        QStringLiteral("as-of"),
        QStringLiteral("Вернуть все дни и блокнот такими, какими они были в начале этого дня."),
        QStringLiteral("дата"));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 QStringLiteral("Не спрашивать перед заменой и удалением файлов."));
    console::CommandLine commandLine(
        QStringLiteral(
            "Возвращает день или весь ежедневник к сохранённой версии; дни, которых тогда "
            "ещё не было, удаляет. То, что было до этого, сохраняется как версия, так "
            "что восстановление можно отменить."),
        {from, asOf, yes},
        QStringLiteral("[ДЕНЬ] (--from <дата> | --as-of <дата>) [--yes]"),
        1);
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    const QString file = commandLine.positionalArguments().value(0);
    const bool oneFile = commandLine.isSet(from);
    // The first comparison refuses both keys together and neither of them; the second refuses
    // --from without a day and --as-of with one. For "restore --from 2024-05-01", oneFile and
    // file.isEmpty() are both true, so they are equal and the command is refused.
    if (oneFile == commandLine.isSet(asOf) || oneFile == file.isEmpty())
        return console::refuse(QStringLiteral(
            "Укажите ДЕНЬ и --from <дата> или одно --as-of <дата> для всего ежедневника."));
    // Exactly one of the two keys is set from here on.
    const QString date = commandLine.value(oneFile ? from : asOf);
    const std::optional<store::Slot> moment = momentOf(date);
    if (!moment)
        return console::refuse(
            QStringLiteral("Неверная дата %1: нужна ГГГГ-ММ-ДД, как её показывает versions.")
                .arg(date));

    const store::RestorePlan plan = store::planRestore(context.folders, file, *moment);
    if (!plan.failure.isEmpty())
        return console::refuse(
            QStringLiteral("Версию нельзя восстановить: %1").arg(failureLine(plan.failure)));
    QString text;
    for (const QString &staying : plan.staying)
        text += QStringLiteral("%1 тогда ещё не было, но он остаётся: без него следующий новый "
                               "день получил бы номер, который уже есть у другого дня.\n")
                    .arg(staying);
    // Days that stay are no work by themselves, so the command ends here with 0 and asks nothing.
    // The text says that all is as it was only when no such day is left over.
    if (plan.steps.isEmpty() && plan.removals.isEmpty()) {
        console::say(stdout,
                     text
                         + (plan.staying.isEmpty()
                                ? QStringLiteral("Всё уже так, как было %1; ничего не изменено.")
                                      .arg(moment->name())
                                : QStringLiteral("Ничего не изменено.")));
        return 0;
    }
    if (!plan.steps.isEmpty())
        text += QStringLiteral("Будут возвращены:\n");
    for (const store::RestoreStep &step : plan.steps)
        text += QStringLiteral("  %1 (версия %2)\n").arg(step.file, step.from);
    if (!plan.removals.isEmpty())
        text += QStringLiteral("Будут удалены (их тогда ещё не было):\n");
    for (const store::RestoreStep &removal : plan.removals)
        text += QStringLiteral("  %1 (по версии %2)\n").arg(removal.file, removal.from);
    // At least one of the two lists is not empty here, so the text ends with a newline, and that
    // is what chopped(1) takes off.
    console::say(stdout, text.chopped(1));
    // The case where both lists are empty has already returned, so the last wording is the one for
    // replacing and removing together.
    const QString question
        = plan.removals.isEmpty() ? QStringLiteral("Заменить их? Нынешние файлы сохранятся как "
                                                   "версия. [да/нет]: ")
          : plan.steps.isEmpty() ? QStringLiteral("Удалить их? Нынешние файлы сохранятся как "
                                                  "версия. [да/нет]: ")
                                 : QStringLiteral("Заменить и удалить их? Нынешние файлы "
                                                  "сохранятся как версия. [да/нет]: ");
    // The key is tested first, so with --yes no answer is read from the input. Without it, a
    // closed input counts as a no.
    if (!commandLine.isSet(yes) && !confirmed(question))
        return console::refuse(QStringLiteral("Ничего не изменено."));

    // The result has its own list of days that stay, apart from the plan's, and it is reported in
    // the same way.
    const store::Restored restored = store::restore(context.folders, plan);
    QString done;
    for (const QString &staying : restored.staying)
        done += QStringLiteral("%1 остаётся: без него следующий новый день получил бы номер, "
                               "который уже есть у другого дня.\n")
                    .arg(staying);
    // The report is gathered before ok is looked at, so a restore that failed midway still tells
    // what was removed, what was returned and which version undoes it.
    if (!restored.removed.isEmpty())
        done += QStringLiteral("Удалено файлов: %1. ").arg(restored.removed.size());
    if (!restored.restored.isEmpty())
        done += QStringLiteral("Возвращено файлов: %1. ").arg(restored.restored.size());
    // One arg call fills both places of %1, the version's name and the command to type.
    if (!restored.undo.isEmpty())
        done += QStringLiteral("Как было до этого, хранится в версии %1; вернуть: "
                               "lumidary-diary restore --as-of %1")
                    .arg(restored.undo);
    if (!restored.ok) {
        // The counts end with a space meant for a next sentence, so it is trimmed before the
        // failure goes on a line of its own.
        return console::refuse(
            (done.isEmpty() ? QString() : done.trimmed() + u'\n')
            + QStringLiteral("Не удалось восстановить: %1").arg(failureLine(restored.failure)));
    }
    console::say(stdout, done.trimmed());
    return 0;
}

} // namespace diarytool
