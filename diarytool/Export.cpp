/*
 * Writes the whole diary out as plain text, Markdown, JSON or HTML, to a file or to standard
 * output. runExport settles the arguments first, reads a Snapshot under the diary's lock, lets the
 * lock go, and hands the snapshot to the chosen writer, which returns the finished bytes in
 * memory. The writers decode the stored bytes; those for JSON, Markdown and HTML also split days
 * with parseDay, and still give the whole text of a day that does not split. Only JSON keeps the
 * text's own line breaks.
 */
#include "Commands.h"
#include "DayFiles.h"

#include "console/Console.h"
#include "store/CodePage.h"
#include "store/DiaryLock.h"
#include "wording/Messages.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringView>

#include <optional>

namespace diarytool {

namespace {

// The text's line breaks (CR LF, a lone CR, a lone LF) as breaks.
QString withBreaks(const QString &text, QStringView breaks)
{
    // CR LF comes first in the pattern, so it is taken as one break; with the lone CR first it
    // would become two.
    static const QRegularExpression anyBreak(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    return result.replace(anyBreak, breaks.toString());
}

// Takes off the breaks at the end, however many, among them those the saves leave after a day's
// last entry. A text of breaks alone becomes empty.
QString withoutTrailingBreaks(QString text)
{
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// A text as JSON keeps it: its characters, and its bytes besides where the characters do not
// give them back (a byte that Windows-1251 leaves undefined).
void putText(QJsonObject &object, const QByteArray &bytes)
{
    const QString text = store::decode(bytes);
    object.insert(QStringLiteral("text"), text);
    // Decoding and encoding again is the test: where the result differs from the file by even one
    // byte, the exact bytes go along in Base64.
    if (store::encode(text) != bytes)
        object.insert(QStringLiteral("bytes"), QString::fromLatin1(bytes.toBase64()));
}

// Each day's text is given whole besides its entries, so a day that parseDay cannot split loses
// nothing: it has parsed false and an empty entries list.
QByteArray asJson(const Snapshot &diary)
{
    QJsonArray days;
    for (const DiaryFile &file : diary.days) {
        QJsonObject day;
        day.insert(QStringLiteral("name"), file.name);
        const DayName name = splitDayName(file.name);
        // As a double the number is exact up to 2^53. A file not named like a day has null for
        // number and date, and is still known by its name.
        day.insert(QStringLiteral("number"),
                   name.number >= 0 ? QJsonValue(double(name.number)) : QJsonValue());
        day.insert(QStringLiteral("date"), name.number >= 0 ? QJsonValue(name.date) : QJsonValue());
        putText(day, file.bytes);
        const QString text = store::decode(file.bytes);
        const ParsedDay parsed = parseDay(text);
        day.insert(QStringLiteral("parsed"), parsed.parsed);
        QJsonArray entries;
        for (const DayEntry &entry : parsed.entries) {
            entries.append(QJsonObject{{QStringLiteral("time"), entry.time},
                                       {QStringLiteral("text"), entry.text}});
        }
        day.insert(QStringLiteral("entries"), entries);
        days.append(day);
    }
    QJsonObject root{{QStringLiteral("format"), QStringLiteral("lumidary-diary")},
                     {QStringLiteral("version"), 1},
                     {QStringLiteral("days"), days}};
    if (diary.hasNote) {
        QJsonObject note;
        putText(note, diary.note);
        root.insert(QStringLiteral("note"), note);
    } else {
        // The key is there either way: null says the diary has no note, an object that it has one,
        // even an empty one.
        root.insert(QStringLiteral("note"), QJsonValue());
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// A line of diary text that Markdown reads as written: what would mark it up or start a block
// (a heading, a quote, a list, a rule) stands escaped.
QString markdownLine(const QString &line)
{
    QString escaped;
    escaped.reserve(line.size() + 8);
    // first is where the line's text starts after its spaces, and digitsEnd where a number opening
    // it ends: for "  12) a*b" they are 2 and 4, and the line becomes "  12\) a\*b".
    qsizetype first = 0;
    while (first < line.size() && line[first] == u' ')
        ++first;
    qsizetype digitsEnd = first;
    while (digitsEnd < line.size() && line[digitsEnd].isDigit())
        ++digitsEnd;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // These are escaped wherever they stand, the block marks below only where they would open
        // the line, so the dash in "a-b" stays bare.
        const bool marksUp = QStringView(u"\\`*_[]<>|~#!&").contains(c);
        // Without digitsEnd > first, a line that opens with a bare "." or ")" would be escaped as
        // though a number stood before it.
        const bool startsBlock
            = (i == first && QStringView(u"-+=").contains(c))
              || (i == digitsEnd && digitsEnd > first && (c == u'.' || c == u')'));
        if (marksUp || startsBlock)
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// Breaks become LF before the split, so no CR is left at a line's end. The result ends with
// exactly one LF, and asMarkdown adds a second to make the blank line before the next heading;
// empty text gives just the one LF.
QString markdownText(const QString &text)
{
    const QStringList lines = withoutTrailingBreaks(withBreaks(text, u"\n")).split(u'\n');
    QString result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        result += markdownLine(lines[i]);
        // A line break of the text stays one: two spaces before it, but not before a blank line.
        if (i + 1 < lines.size() && !lines[i].trimmed().isEmpty()
            && !lines[i + 1].trimmed().isEmpty())
            result += QStringLiteral("  ");
        result += u'\n';
    }
    return result;
}

QByteArray asMarkdown(const Snapshot &diary)
{
    QString out;
    for (const DiaryFile &file : diary.days) {
        out += QStringLiteral("# %1\n\n").arg(markdownLine(file.name));
        const QString text = store::decode(file.bytes);
        const ParsedDay parsed = parseDay(text);
        // A day that did not split goes whole under its name, its bracketed times escaped like any
        // other text.
        if (!parsed.parsed) {
            out += markdownText(text) + u'\n';
            continue;
        }
        // Both texts go into one arg call, which fills the places in a single pass, so a "%2" in
        // the diary's text stays as written. Two chained calls would take it for a place to fill.
        for (const DayEntry &entry : parsed.entries)
            out += QStringLiteral("## %1\n\n%2\n")
                       .arg(markdownLine(entry.time), markdownText(entry.text));
    }
    if (diary.hasNote)
        out += QStringLiteral("# Блокнот\n\n%1").arg(markdownText(store::fileText(diary.note)));
    return out.toUtf8();
}

// There is no parseDay here: a day stands as its file has it, bracketed entry headers included,
// under its underlined name.
QByteArray asText(const Snapshot &diary)
{
#ifdef Q_OS_WIN
    const QStringView breaks = u"\r\n";
#else
    const QStringView breaks = u"\n";
#endif
    QString out;
    // The title is underlined with as many "=" as it has characters. The text may still hold CR LF
    // beside the LF added here; withBreaks makes them all alike once the whole output is gathered.
    const auto section = [&](const QString &title, const QString &text) {
        out += title + u'\n' + QString(title.size(), u'=') + u'\n' + u'\n';
        out += withoutTrailingBreaks(text) + u'\n' + u'\n';
    };
    for (const DiaryFile &file : diary.days)
        section(file.name, store::decode(file.bytes));
    if (diary.hasNote)
        section(QStringLiteral("Блокнот"), store::fileText(diary.note));
    return withBreaks(out, breaks).toUtf8();
}

// Escapes what HTML would read as markup. Breaks stay plain LF, with no tags put in for them,
// because the page's .text style shows them through pre-wrap; without that style the lines would
// run together.
QString html(const QString &text)
{
    return withoutTrailingBreaks(withBreaks(text, u"\n")).toHtmlEscaped();
}

QByteArray asHtml(const Snapshot &diary)
{
    QString contents;
    QString body;
    for (qsizetype i = 0; i < diary.days.size(); ++i) {
        const DiaryFile &file = diary.days[i];
        // The anchor comes from the day's position, not its name, so it is unique and needs no
        // escaping: the first day is day-1. The contents link and the section must share it.
        const QString id = QStringLiteral("day-%1").arg(i + 1);
        contents += QStringLiteral("<li><a href=\"#%1\">%2</a></li>\n").arg(id, html(file.name));
        body += QStringLiteral("<section class=\"day\" id=\"%1\">\n<h2>%2</h2>\n")
                    .arg(id, html(file.name));
        const QString text = store::decode(file.bytes);
        const ParsedDay parsed = parseDay(text);
        if (parsed.parsed) {
            for (const DayEntry &entry : parsed.entries)
                body += QStringLiteral("<article class=\"entry\"><h3>%1</h3>\n"
                                       "<div class=\"text\">%2</div></article>\n")
                            .arg(html(entry.time), html(entry.text));
        } else {
            body += QStringLiteral("<div class=\"text\">%1</div>\n").arg(html(text));
        }
        body += QStringLiteral("</section>\n");
    }
    if (diary.hasNote) {
        contents += QStringLiteral("<li><a href=\"#note\">Блокнот</a></li>\n");
        body += QStringLiteral("<section class=\"day\" id=\"note\">\n<h2>Блокнот</h2>\n"
                               "<div class=\"text\">%1</div>\n</section>\n")
                    .arg(html(store::fileText(diary.note)));
    }
    // One page, nothing from outside and no script: it opens anywhere and prints as a book.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Ежедневник Lumidary</title>\n<style>\n"
        "body { font-family: Georgia, \"Times New Roman\", serif; line-height: 1.45;"
        " max-width: 42em; margin: 2em auto; padding: 0 1em; color: #111; background: #fff; }\n"
        "h1 { font-size: 1.8em; }\n"
        "h2 { font-size: 1.3em; border-bottom: 1px solid #999; margin-top: 2em; }\n"
        "h3 { font-size: 1em; color: #555; margin: 1.2em 0 0.3em; }\n"
        "nav ol { list-style: none; padding: 0; columns: 2; }\n"
        ".text { white-space: pre-wrap; overflow-wrap: break-word; }\n"
        "@page { margin: 2cm; }\n"
        "@media print {\n"
        "  body { max-width: none; margin: 0; padding: 0; font-size: 11pt; }\n"
        "  nav { break-after: page; }\n"
        "  a { color: inherit; text-decoration: none; }\n"
        "  h2, h3 { break-after: avoid; }\n"
        "  .entry { break-inside: avoid; }\n"
        "}\n</style>\n</head>\n<body>\n<h1>Ежедневник</h1>\n"
        "<nav>\n<h2>Содержание</h2>\n<ol>\n%1</ol>\n</nav>\n%2</body>\n</html>\n");
    // One arg call again, since contents and body hold names and diary text where a "%1" must not
    // be filled in. A percent sign followed by a digit in the page's style would count as a place
    // too.
    return page.arg(contents, body).toUtf8();
}

// The message says that nothing was put out, so it fits only before the writer's bytes go
// anywhere; runExport uses it for a failed lock and a failed read alike.
QString failed(const store::Failure &failure)
{
    return QStringLiteral("Не удалось прочитать ежедневник:\n%1\n(%2).\nНичего не выведено.")
        .arg(failure.path, wording::failureReason(failure));
}

} // namespace

int runExport(const ToolContext &context, const QStringList &arguments)
{
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("В каком виде: text, markdown, json или html."),
                                    QStringLiteral("вид"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("Файл, в который записать; без этого ключа на стандартный вывод."),
        QStringLiteral("файл"));
    console::CommandLine commandLine(
        QStringLiteral("Выводит все дни ежедневника в порядке списка дней и блокнот одним файлом "
                       "в UTF-8. В ежедневнике ничего не меняет."),
        {format, output});
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    const QString kind = commandLine.value(format);
    using Writer = QByteArray (*)(const Snapshot &);
    const Writer writer = kind == QLatin1String("json")       ? asJson
                          : kind == QLatin1String("markdown") ? asMarkdown
                          : kind == QLatin1String("html")     ? asHtml
                          : kind == QLatin1String("text")     ? asText
                                                              : nullptr;
    // An option without a default has an empty value when it is not given, which tells a missing
    // format from an unknown one. The names match exactly, so "JSON" is refused.
    if (!writer)
        return console::refuse(
            kind.isEmpty()
                ? QStringLiteral("Укажите вид ключом --format: text, markdown, json или html.")
                : QStringLiteral("Нет такого вида: %1. Бывают text, markdown, json и html.")
                      .arg(kind));
    // A relative name is taken from the current folder and made absolute, so the check and the
    // messages below deal with one full path. From here on an empty file means standard output.
    const QString file
        = commandLine.isSet(output)
              ? QDir::cleanPath(QDir::current().absoluteFilePath(commandLine.value(output)))
              : QString();
    // Refused before the diary is locked or read. Without this check --output could name one of
    // the diary's own files.
    if (!file.isEmpty() && isInsideDiary(context.folders, file))
        return console::refuse(QStringLiteral("Файл %1 лежит в папке ежедневника, а в неё "
                                              "выгрузка ничего не пишет. Ничего не выведено.")
                                   .arg(QDir::toNativeSeparators(file)));

    // Declared outside the block so that it outlives the lock: formatting and writing need only
    // this copy, and the diary is not held meanwhile.
    Snapshot diary;
    {
        // As a save holds it: an export never sees half of another copy's save.
        store::DiaryLock lock(context.folders.notes());
        store::Failure failure = lock.take(context.folders.archive());
        // Reading goes ahead only once the lock is taken; an empty failure after both steps means
        // the snapshot is complete.
        if (failure.isEmpty())
            failure = readDiary(context.folders, diary);
        if (!failure.isEmpty())
            return console::refuse(failed(failure));
    }
    const QByteArray bytes = writer(diary);
    if (file.isEmpty()) {
        // Success is not announced here, so standard output carries nothing but the export, fit
        // for a pipe or a redirected file.
        if (!console::writeOut(bytes))
            return console::refuse(
                QStringLiteral("Не удалось записать выгрузку на стандартный вывод."));
        return 0;
    }
    const store::WriteResult written = store::writeFile(file, bytes);
    if (!written.ok)
        return console::refuse(
            QStringLiteral("Не удалось записать файл\n%1\n(%2).")
                .arg(written.failure.path, wording::failureReason(written.failure)));
    // Reached only for an export to a file; the count is of day files in the snapshot, split or
    // not.
    console::say(stderr,
                 QStringLiteral("Ежедневник выгружен в %1: дней %2%3.")
                     .arg(QDir::toNativeSeparators(file))
                     .arg(diary.days.size())
                     .arg(diary.hasNote ? QStringLiteral(" и блокнот") : QString()));
    return 0;
}

} // namespace diarytool
