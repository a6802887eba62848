#include "Commands.h"
#include "DayFiles.h"
#include "Replacements.h"

#include "console/Console.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/DiaryLock.h"
#include "store/Versions.h"
#include "wording/Messages.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <optional>

namespace diarytool {

namespace {

const QByteArray crLf("\r\n");

// Day files made by an import are named and headed as on a Russian system.
const QString dateFormat = QStringLiteral("dd.MM.yyyy");
const QString timeFormat = QStringLiteral("HH:mm:ss");

// A character the diary cannot hold, where it stood.
struct Refusal
{
    char32_t character;
    QString where; // "запись [12:30:00] от 15.01.2023"
};

// What --replace may do and what it met; each text of the import passes through here.
class Texts
{
public:
    explicit Texts(bool replace)
        : m_replace(replace)
    {}

    // The text as a day file holds it (composed, CR LF breaks, replaced where allowed); the
    // characters it still cannot hold are listed against where.
    QString prepare(const QString &text, const QString &where, bool breaks = true)
    {
        const QString composed
            = store::composedForCodePage(breaks ? store::crLfBreaks(text) : text);
        if (store::fitsCodePage(composed))
            return composed;
        QString result;
        QList<char32_t> listed;
        const QList<uint> codePoints = composed.toUcs4();
        for (const uint cp : codePoints) {
            const auto c = char32_t(cp);
            const QString one = QString::fromUcs4(&c, 1);
            if (store::fitsCodePage(one)) {
                result += one;
                continue;
            }
            if (m_replace) {
                if (const std::optional<QString> near = replacementFor(c)) {
                    result += *near;
                    ++m_replaced;
                    continue;
                }
            }
            if (!listed.contains(c)) {
                listed.append(c);
                m_refusals.append({c, where});
            }
        }
        return result;
    }

    const QList<Refusal> &refusals() const { return m_refusals; }
    int replaced() const { return m_replaced; }

private:
    bool m_replace;
    QList<Refusal> m_refusals;
    int m_replaced = 0;
};

// An entry on its way into a day file.
struct Incoming
{
    QString header; // between the brackets
    QTime time;     // invalid where the header names no time that can be read
    QString text;   // as the day file holds it, CR LF breaks
    int order = 0;  // in the file imported, to keep entries of one moment in that order
};

QByteArray entryBytes(const Incoming &entry)
{
    return store::encode(store::entryText(u'[' + entry.header + u']', entry.text, QString()));
}

QTime headerTime(const QString &header)
{
    for (const QString &format : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(header, format);
        if (time.isValid())
            return time;
    }
    return {};
}

// A day file: what it holds now, and what the import does to it.
struct Day
{
    QString name;
    QByteArray bytes;
    bool existed = false;
    QByteArray kept = {}; // what the file held before the import
    bool changed = false;
    int added = 0;
    int already = 0;
    bool whole = false; // put in as it was, byte for byte
};

// Puts entries into a day's bytes: in time order among the day's entries (newest first), each
// entry the day already holds left out; into a file that does not split into entries, in front
// of it, as the program adds an entry. The day's own bytes stay as they are.
void mergeEntries(Day &day, QList<Incoming> entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Incoming &a, const Incoming &b) {
        if (a.time.isValid() && b.time.isValid() && a.time != b.time)
            return a.time > b.time;
        return a.order < b.order;
    });
    const QString text = store::decode(day.bytes);
    const ParsedDay parsed = parseDay(text);
    // One character per byte: the decoded text's positions are the bytes'.
    const bool bytewise = text.size() == day.bytes.size();
    QList<QList<QByteArray>> before(parsed.entries.size() + 1);
    for (const Incoming &entry : std::as_const(entries)) {
        const bool there
            = std::any_of(parsed.entries.begin(), parsed.entries.end(), [&](const DayEntry &held) {
                  const QTime time = headerTime(held.time);
                  return held.text == entry.text
                         && (held.time == entry.header || (time.isValid() && time == entry.time));
              });
        if (there) {
            ++day.already;
            continue;
        }
        qsizetype at = 0;
        if (parsed.parsed && bytewise && entry.time.isValid()) {
            at = parsed.entries.size();
            for (qsizetype i = 0; i < parsed.entries.size(); ++i) {
                const QTime held = headerTime(parsed.entries[i].time);
                if (held.isValid() && held < entry.time) {
                    at = i;
                    break;
                }
            }
        }
        before[at].append(entryBytes(entry));
        ++day.added;
    }
    if (day.added == 0)
        return;
    QByteArray merged;
    if (day.bytes.isEmpty()) {
        for (const QByteArray &piece : before[0])
            merged += piece;
        merged += crLf;
    } else if (parsed.parsed && bytewise) {
        for (qsizetype i = 0; i < parsed.entries.size(); ++i) {
            for (const QByteArray &piece : before[i])
                merged += piece;
            merged += day.bytes.mid(parsed.entries[i].from,
                                    parsed.entries[i].to - parsed.entries[i].from);
        }
        for (const QByteArray &piece : before.last())
            merged += piece;
        merged += day.bytes.mid(parsed.tail);
    } else {
        for (const QByteArray &piece : before[0])
            merged += piece;
        merged += day.bytes;
        if (!day.bytes.endsWith(crLf))
            merged += crLf;
    }
    day.bytes = merged;
    day.changed = true;
}

// The diary as the import finds it and leaves it.
class Plan
{
public:
    explicit Plan(const Snapshot &diary)
        : m_existing(diary.days.size())
    {
        for (const DiaryFile &file : diary.days) {
            m_days.append({file.name, file.bytes, true, file.bytes});
            const DayName name = splitDayName(file.name);
            if (name.number >= 0 && !m_byDate.contains(name.date))
                m_byDate.insert(name.date, m_days.size() - 1);
        }
        m_hasNote = diary.hasNote;
        m_note = diary.note;
    }

    bool empty() const { return m_existing == 0; }

    // The day file of that date, made after the others when there is none.
    Day &dayOf(const QString &date)
    {
        if (const auto found = m_byDate.constFind(date); found != m_byDate.cend())
            return m_days[*found];
        // After the others, as the program numbers a new day; where a removed day file let the
        // count fall behind, past the number that is taken, never over another day.
        qint64 number = m_days.size() + 1;
        while (taken(number))
            ++number;
        m_days.append({store::dayFileName(number, date), QByteArray(), false});
        m_byDate.insert(date, m_days.size() - 1);
        return m_days.last();
    }

    // A file put in as it is, under its own name; false when the name is taken by other bytes.
    bool putWhole(const QString &name, const QByteArray &bytes)
    {
        for (const Day &day : std::as_const(m_days)) {
            if (day.name.compare(name, Qt::CaseInsensitive) == 0)
                return day.name == name && day.bytes == bytes;
        }
        Day day;
        day.name = name;
        day.bytes = bytes;
        day.changed = true;
        day.whole = true;
        m_days.append(day);
        const DayName split = splitDayName(name);
        if (split.number >= 0 && !m_byDate.contains(split.date))
            m_byDate.insert(split.date, m_days.size() - 1);
        return true;
    }

    // The note imported: as it is where the diary has none, after the diary's own otherwise.
    void mergeNote(const QByteArray &bytes)
    {
        const QByteArray own = m_note.endsWith(crLf) ? m_note.chopped(2) : m_note;
        const QByteArray theirs = bytes.endsWith(crLf) ? bytes.chopped(2) : bytes;
        if (!m_hasNote || own.isEmpty()) {
            if (m_hasNote && m_note == bytes)
                return;
            m_note = bytes;
        } else if (own.contains(theirs)) {
            return;
        } else {
            m_note = own + crLf + crLf + theirs + crLf;
        }
        m_noteChanged = true;
    }

    QList<Day> &days() { return m_days; }

private:
    bool taken(qint64 number) const
    {
        return std::any_of(m_days.begin(), m_days.end(), [&](const Day &day) {
            return splitDayName(day.name).number == number;
        });
    }

public:
    bool noteChanged() const { return m_noteChanged; }
    const QByteArray &note() const { return m_note; }

private:
    QList<Day> m_days;
    QHash<QString, qsizetype> m_byDate;
    qsizetype m_existing = 0;
    bool m_hasNote = false;
    QByteArray m_note;
    bool m_noteChanged = false;
};

QString entryPlace(const QString &header, const QString &date)
{
    return QStringLiteral("запись [%1] от %2").arg(header, date);
}

// Why the file imported cannot be read as it says it is; empty when it can.
using Reader = QString (*)(const QJsonObject &root, Plan &plan, Texts &texts);

QString readLumidary(const QJsonObject &root, Plan &plan, Texts &texts)
{
    if (root.value(QStringLiteral("version")).toInt() != 1)
        return QStringLiteral("выгрузка Lumidary другой версии, чем эта программа читает (1)");
    const QJsonArray days = root.value(QStringLiteral("days")).toArray();
    const bool whole = plan.empty();
    QSet<QString> names;
    for (const QJsonValue &value : days) {
        const QJsonObject day = value.toObject();
        const QString name = day.value(QStringLiteral("name")).toString();
        // Only a name the reader lists and the archive keeps: no folder, no hidden file.
        if (!store::isPlainFileName(name) || name.startsWith(u'.')
            || std::any_of(name.begin(), name.end(), [](QChar c) {
                   return c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c);
               }))
            return QStringLiteral("день с именем «%1», какого у файла в ежедневнике быть не может")
                .arg(name);
        if (names.contains(name))
            return QStringLiteral("день «%1» дважды").arg(name);
        names.insert(name);
        QByteArray bytes;
        if (day.contains(QStringLiteral("bytes"))) {
            const auto decoded = QByteArray::fromBase64Encoding(
                day.value(QStringLiteral("bytes")).toString().toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return QStringLiteral("байты дня «%1» не в Base64").arg(name);
            bytes = *decoded;
        } else {
            bytes = store::encode(texts.prepare(day.value(QStringLiteral("text")).toString(),
                                                QStringLiteral("день «%1»").arg(name),
                                                false));
        }
        const DayName split = splitDayName(name);
        if (whole || split.number < 0) {
            // Into an empty diary each day file comes back as it was, byte for byte.
            if (!plan.putWhole(name, bytes))
                return QStringLiteral("в ежедневнике уже есть другой файл «%1»").arg(name);
            continue;
        }
        Day &into = plan.dayOf(split.date);
        if (into.bytes == bytes) {
            into.already += 1;
            continue;
        }
        const QString text = store::decode(bytes);
        const ParsedDay parsed = parseDay(text);
        if (!parsed.parsed || text.size() != bytes.size()) {
            // A day another program changed comes in whole, in front of the day's own entries.
            const QByteArray block = text.trimmed().isEmpty() ? QByteArray() : bytes;
            QByteArray trimmed = block;
            while (trimmed.endsWith(crLf))
                trimmed.chop(2);
            if (trimmed.isEmpty() || into.bytes.contains(trimmed)) {
                into.already += 1;
                continue;
            }
            into.bytes = into.bytes.isEmpty() ? bytes : trimmed + crLf + crLf + into.bytes;
            into.changed = true;
            into.added += 1;
            continue;
        }
        QList<Incoming> entries;
        for (const DayEntry &entry : parsed.entries)
            entries.append({entry.time, headerTime(entry.time), entry.text, int(entries.size())});
        mergeEntries(into, entries);
    }
    const QJsonValue note = root.value(QStringLiteral("note"));
    if (note.isObject()) {
        const QJsonObject object = note.toObject();
        QByteArray bytes;
        if (object.contains(QStringLiteral("bytes"))) {
            const auto decoded = QByteArray::fromBase64Encoding(
                object.value(QStringLiteral("bytes")).toString().toLatin1(),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return QStringLiteral("байты блокнота не в Base64");
            bytes = *decoded;
        } else {
            bytes = store::encode(texts.prepare(
                object.value(QStringLiteral("text")).toString(), QStringLiteral("блокнот"), false));
        }
        plan.mergeNote(bytes);
    }
    return {};
}

// Entries of other diaries, each with its local date and time, into the day files of their
// dates; days new to the diary follow its own in date order.
QString placeEntries(QList<std::pair<QDateTime, QString>> entries, Plan &plan, Texts &texts)
{
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.first.date() < b.first.date();
    });
    QList<QString> dates;
    QHash<QString, QList<Incoming>> byDate;
    int order = 0;
    for (const auto &[when, text] : std::as_const(entries)) {
        const QString date = when.date().toString(dateFormat);
        const QString header = when.time().toString(timeFormat);
        if (!byDate.contains(date))
            dates.append(date);
        byDate[date].append(
            {header, when.time(), texts.prepare(text, entryPlace(header, date)), order++});
    }
    for (const QString &date : std::as_const(dates))
        mergeEntries(plan.dayOf(date), byDate.value(date));
    return {};
}

QString readDayOne(const QJsonObject &root, Plan &plan, Texts &texts)
{
    QList<std::pair<QDateTime, QString>> entries;
    const QJsonArray list = root.value(QStringLiteral("entries")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list[i].toObject();
        const QString created = entry.value(QStringLiteral("creationDate")).toString();
        QDateTime when = QDateTime::fromString(created, Qt::ISODate);
        if (!when.isValid())
            return QStringLiteral("у записи %1 нет даты creationDate, которую можно прочитать "
                                  "(«%2»)")
                .arg(i + 1)
                .arg(created);
        const QString zoneName = entry.value(QStringLiteral("timeZone")).toString();
        const QTimeZone zone
            = zoneName.isEmpty() ? QTimeZone::systemTimeZone() : QTimeZone(zoneName.toUtf8());
        if (!zone.isValid())
            return QStringLiteral("у записи %1 неизвестный часовой пояс «%2»")
                .arg(i + 1)
                .arg(zoneName);
        when = when.toTimeZone(zone);
        entries.append({when, entry.value(QStringLiteral("text")).toString()});
    }
    return placeEntries(entries, plan, texts);
}

QString readJrnl(const QJsonObject &root, Plan &plan, Texts &texts)
{
    QList<std::pair<QDateTime, QString>> entries;
    const QJsonArray list = root.value(QStringLiteral("entries")).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list[i].toObject();
        const QDate date
            = QDate::fromString(entry.value(QStringLiteral("date")).toString(), Qt::ISODate);
        const QString timeText = entry.value(QStringLiteral("time")).toString();
        QTime time = QTime::fromString(timeText, QStringLiteral("H:mm"));
        if (!time.isValid())
            time = QTime::fromString(timeText, QStringLiteral("H:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return QStringLiteral("у записи %1 нет даты и времени, которые можно прочитать")
                .arg(i + 1);
        // jrnl keeps an entry's first sentence apart as its title; the body follows it.
        const QString title = entry.value(QStringLiteral("title")).toString();
        const QString body = entry.value(QStringLiteral("body")).toString();
        const QString text = body.isEmpty() ? title : title.isEmpty() ? body : title + u'\n' + body;
        entries.append({QDateTime(date, time), text});
    }
    return placeEntries(entries, plan, texts);
}

// The format a file imported is in, from what it holds.
QString formatOf(const QJsonObject &root)
{
    if (root.value(QStringLiteral("format")).toString() == QLatin1String("lumidary-diary"))
        return QStringLiteral("lumidary");
    const QJsonObject first = root.value(QStringLiteral("entries")).toArray().first().toObject();
    if (first.contains(QStringLiteral("creationDate")))
        return QStringLiteral("dayone");
    if (first.contains(QStringLiteral("date")) && first.contains(QStringLiteral("time")))
        return QStringLiteral("jrnl");
    return {};
}

bool fits(const QJsonObject &root, const QString &format)
{
    if (format == QLatin1String("lumidary"))
        return root.value(QStringLiteral("format")).toString() == QLatin1String("lumidary-diary")
               && root.value(QStringLiteral("days")).isArray();
    return root.value(QStringLiteral("entries")).isArray();
}

QString refusalText(const QList<Refusal> &refusals, bool replace)
{
    QString text = QStringLiteral("Ничего не записано: в кодировке Windows-1251, в которой "
                                  "ежедневник хранит записи, нельзя записать эти символы:\n");
    for (const Refusal &refusal : refusals)
        text += QStringLiteral("  «%1» (U+%2): %3\n")
                    .arg(QString::fromUcs4(&refusal.character, 1),
                         QString::number(uint(refusal.character), 16)
                             .toUpper()
                             .rightJustified(4, u'0'),
                         refusal.where);
    text += replace ? QStringLiteral("У них нет замены. Уберите их из файла и повторите импорт.")
                    : QStringLiteral("Уберите их из файла или повторите импорт с ключом "
                                     "--replace: он заменит те, у которых есть близкая замена.");
    return text;
}

QString countText(const Day &day)
{
    if (day.whole)
        return QStringLiteral("  новый файл «%1»").arg(day.name);
    QString text
        = QStringLiteral("  %1 «%2» — записей: %3")
              .arg(day.existed ? QStringLiteral("в файл") : QStringLiteral("новый файл"), day.name)
              .arg(day.added);
    if (day.already > 0)
        text += QStringLiteral(" (уже были: %1)").arg(day.already);
    return text;
}

QString failedText(const store::Failure &failure)
{
    return QStringLiteral("Не удалось прочитать ежедневник:\n%1\n(%2).\nНичего не записано.")
        .arg(failure.path, wording::failureReason(failure));
}

} // namespace

int runImport(const ToolContext &context, const QStringList &arguments)
{
    const QCommandLineOption from(
        QStringLiteral("from"),
        QStringLiteral("Откуда файл: lumidary (выгрузка export --format json), dayone (JSON "
                       "Day One) или jrnl (JSON jrnl); без ключа видно по файлу."),
        QStringLiteral("откуда"));
    const QCommandLineOption replace(
        QStringLiteral("replace"),
        QStringLiteral("Заменить символы, которых нет в Windows-1251, близкими (таблица в "
                       "README); без ключа такой файл не импортируется."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Только сказать, что было бы записано."));
    console::CommandLine commandLine(
        QStringLiteral("Добавляет в ежедневник записи из файла JSON: в день каждой записи, по "
                       "времени; новые дни — после имеющихся, по датам."),
        {from, replace, dryRun},
        QStringLiteral("<файл> [ключи]"),
        1);
    if (const std::optional<int> done = commandLine.parse(arguments))
        return *done;
    if (commandLine.positionalArguments().isEmpty())
        return console::refuse(QStringLiteral("Укажите файл, из которого импортировать."));
    const QString path
        = QDir::current().absoluteFilePath(commandLine.positionalArguments().first());
    const QString nativePath = QDir::toNativeSeparators(path);

    const store::ReadResult read = store::readFile(path);
    if (!read.ok)
        return console::refuse(QStringLiteral("Не удалось прочитать файл\n%1\n(%2).\nНичего не "
                                              "записано.")
                                   .arg(read.failure.path, wording::failureReason(read.failure)));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return console::refuse(
            QStringLiteral("Файл\n%1\nне JSON, который можно импортировать "
                           "(ошибка около байта %2). Ничего не записано.")
                .arg(nativePath)
                .arg(error.error != QJsonParseError::NoError ? error.offset : 0));
    const QJsonObject root = document.object();
    QString format = commandLine.value(from);
    if (format.isEmpty())
        format = formatOf(root);
    const Reader reader = format == QLatin1String("lumidary") ? readLumidary
                          : format == QLatin1String("dayone") ? readDayOne
                          : format == QLatin1String("jrnl")   ? readJrnl
                                                              : nullptr;
    if (!reader)
        return console::refuse(
            commandLine.isSet(from)
                ? QStringLiteral("Нет такого источника: %1. Бывают lumidary, dayone и jrnl.")
                      .arg(format)
                : QStringLiteral("По файлу\n%1\nне видно, откуда он; укажите ключом --from: "
                                 "lumidary, dayone или jrnl. Ничего не записано.")
                      .arg(nativePath));
    if (!fits(root, format))
        return console::refuse(QStringLiteral("Файл\n%1\nне похож на выгрузку %2. Ничего не "
                                              "записано.")
                                   .arg(nativePath, format));

    // One operation under the diary's lock: no save of another copy falls between what the
    // import read and what it writes.
    store::DiaryLock lock(context.folders.notes());
    store::Failure failure = lock.take(context.folders.archive());
    Snapshot diary;
    if (failure.isEmpty())
        failure = readDiary(context.folders, diary);
    if (!failure.isEmpty())
        return console::refuse(failedText(failure));

    Plan plan(diary);
    Texts texts(commandLine.isSet(replace));
    if (const QString why = reader(root, plan, texts); !why.isEmpty())
        return console::refuse(
            QStringLiteral("Файл\n%1\nнельзя импортировать: %2. Ничего не записано.")
                .arg(nativePath, why));
    if (!texts.refusals().isEmpty())
        return console::refuse(refusalText(texts.refusals(), commandLine.isSet(replace)));

    QStringList said;
    QList<const Day *> writes;
    // New day files first, in the order of their numbers: a stop halfway leaves no gap.
    for (const Day &day : plan.days()) {
        if (day.changed && !day.existed)
            writes.append(&day);
    }
    for (const Day &day : plan.days()) {
        if (day.changed && day.existed)
            writes.append(&day);
    }
    for (const Day *day : std::as_const(writes))
        said += countText(*day);
    if (plan.noteChanged())
        said += QStringLiteral("  блокнот");
    if (texts.replaced() > 0)
        said += QStringLiteral("Заменено символов, которых нет в Windows-1251: %1.")
                    .arg(texts.replaced());
    if (writes.isEmpty() && !plan.noteChanged()) {
        console::say(stdout,
                     QStringLiteral("Нечего добавлять: всё из файла уже есть в "
                                    "ежедневнике."));
        return 0;
    }
    if (commandLine.isSet(dryRun)) {
        console::say(stdout,
                     QStringLiteral("Было бы записано (--dry-run, ничего не записано):\n")
                         + said.join(u'\n'));
        return 0;
    }

    // The day's versions first, of every file the import is about to change or make: whatever
    // becomes of the import, a restore of today's versions takes the diary back to before it.
    for (const Day *day : std::as_const(writes))
        store::keepVersion(context.folders, day->name, day->existed, day->kept);
    if (plan.noteChanged())
        store::keepVersion(context.folders, QString(), diary.hasNote, diary.note);

    const QString archive = context.folders.archive();
    QStringList written;
    const auto write = [&](const QString &file, const QByteArray &bytes) {
        const store::WriteResult result = store::writeFile(file, bytes);
        if (!result.ok) {
            console::say(stderr,
                         QStringLiteral("Не удалось записать файл\n%1\n(%2).\nИмпорт остановлен.")
                             .arg(result.failure.path, wording::failureReason(result.failure)));
            if (!written.isEmpty())
                console::say(stderr,
                             QStringLiteral("До этого записаны:\n  %1")
                                 .arg(written.join(QStringLiteral("\n  "))));
            return false;
        }
        written += QDir::toNativeSeparators(file);
        return true;
    };
    for (const Day *day : std::as_const(writes)) {
        if (!write(archive + u'/' + day->name, day->bytes))
            return 1;
    }
    if (plan.noteChanged() && !write(context.folders.note(), plan.note()))
        return 1;
    console::say(stdout, QStringLiteral("Записано:\n") + said.join(u'\n'));
    return 0;
}

} // namespace diarytool
