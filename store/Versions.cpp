#include "Versions.h"
#include "Versions_p.h"

#include "Diary.h"
#include "DiaryLock.h"
#include "Listing.h"
#include "Settings.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace store {

namespace seams {
std::function<QDate()> versionDay;
} // namespace seams

namespace {

const QLatin1String noteName("note");
const QLatin1String newRecord(".new");
// Beside versions/, so that a miss is recorded even when versions/ itself is what failed.
const QLatin1String missedRecord("versions.missed");
constexpr int missedLinesKept = 200;
// Far more slots on one day than restores anyone makes; the search for a free one stops there.
constexpr int slotsPerDay = 1000;

QString slotFolder(const DiaryFolders &diary, const Slot &slot)
{
    return diary.versions() + u'/' + slot.name();
}

QString appPathOf(const DiaryFolders &diary)
{
    return QFileInfo(QFileInfo(diary.notes()).path()).path();
}

// A name a version can be kept under: the note's, or a day file's that cannot be taken for the
// note's or for a slot's own records (a leading full stop).
bool isKeepableName(const QString &name, bool note)
{
    if (note)
        return name == noteName;
    return isPlainFileName(name) && !name.startsWith(u'.')
           && name.compare(noteName, Qt::CaseInsensitive) != 0;
}

QStringList linesOf(const QString &path)
{
    const ReadResult read = readFile(path, {1024 * 1024, false});
    if (!read.ok)
        return {};
    return QString::fromUtf8(read.bytes).split(u'\n', Qt::SkipEmptyParts);
}

// Adds a line to a record through the one writer; a link where the record belongs is refused.
Failure appendLine(const QString &path, const QString &line, int keep = 0)
{
    const Entry there = entryAt(path);
    if (there != Entry::File && there != Entry::Absent)
        return failureAt(path, Failure::NotRegularFile);
    QStringList lines = linesOf(path);
    lines.append(line);
    if (keep > 0 && lines.size() > keep)
        lines = lines.mid(lines.size() - keep);
    return writeFile(path, (lines.join(u'\n') + u'\n').toUtf8()).failure;
}

bool slotListsAsNew(const QString &folder, const QString &name)
{
    return entryAt(folder + u'/' + newRecord) == Entry::File
           && linesOf(folder + u'/' + newRecord).contains(name);
}

// A slot holds the file: kept there, or listed as not there at its moment.
bool slotHolds(const QString &folder, const QString &name)
{
    return entryAt(folder + u'/' + name) == Entry::File || slotListsAsNew(folder, name);
}

struct MissLine
{
    QString slot;
    QString file;
    Failure failure;
};

QList<MissLine> missedLines(const DiaryFolders &diary)
{
    QList<MissLine> misses;
    const QString path = diary.notes() + u'/' + missedRecord;
    for (const QString &line : linesOf(path)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 5)
            continue;
        MissLine miss{fields[0], fields[1], {}};
        miss.failure.kind = Failure::Kind(fields[2].toInt());
        miss.failure.error = fields[3].toInt();
        miss.failure.reason = fields[4];
        miss.failure.path = fields.size() > 5 ? fields[5] : QString();
        misses.append(miss);
    }
    return misses;
}

void recordMiss(const DiaryFolders &diary, const Slot &slot, const QString &name, const Failure &f)
{
    const QString line = QStringList{slot.name(),
                                     name,
                                     QString::number(int(f.kind)),
                                     QString::number(f.error),
                                     QString(f.reason).replace(u'\t', u' ').replace(u'\n', u' '),
                                     f.path}
                             .join(u'\t');
    appendLine(diary.notes() + u'/' + missedRecord, line, missedLinesKept);
}

// The file was kept, or found not there, or missed, in some slot of the day already.
bool keptOnDay(const DiaryFolders &diary, const QDate &day, const QString &name)
{
    for (int number = 1; number <= slotsPerDay; ++number) {
        const QString folder = slotFolder(diary, {day, number});
        if (number > 1 && entryAt(folder) == Entry::Absent)
            break;
        if (slotHolds(folder, name))
            return true;
    }
    const QString dayName = Slot{day, 1}.name();
    const QList<MissLine> misses = missedLines(diary);
    return std::any_of(misses.cbegin(), misses.cend(), [&](const MissLine &miss) {
        return miss.slot == dayName && miss.file == name;
    });
}

// The state of a file at a slot's moment, written into the slot: its bytes, or its name in the
// slot's list of files not there.
Failure keepState(const DiaryFolders &diary,
                  const Slot &slot,
                  const QString &name,
                  bool present,
                  const QByteArray &bytes)
{
    bool madeVersions = false;
    bool madeSlot = false;
    const QString folder = slotFolder(diary, slot);
    Failure failure = makeRealFolder(diary.versions(), &madeVersions);
    if (failure.isEmpty())
        failure = makeRealFolder(folder, &madeSlot);
    if (failure.isEmpty()) {
        const QString path = folder + u'/' + name;
        if (!present)
            failure = appendLine(folder + u'/' + newRecord, name);
        // Written only where nothing stands: a link planted there would take the bytes elsewhere.
        else if (entryAt(path) != Entry::Absent)
            failure = failureAt(path, Failure::NotRegularFile);
        else
            failure = writeFile(path, bytes).failure;
    }
    // A full disk leaves no empty folders behind.
    if (!failure.isEmpty() && madeSlot)
        removeEmptyFolder(folder);
    if (!failure.isEmpty() && madeVersions)
        removeEmptyFolder(diary.versions());
    return failure;
}

struct SlotFolder
{
    Slot slot;
    QString path;
};

// The real slot folders, oldest first; what stands under a slot's name and is no folder goes to
// refused.
Failure slotFolders(const DiaryFolders &diary, QList<SlotFolder> &slotList, QStringList *refused)
{
    slotList.clear();
    const QString folder = diary.versions();
    QList<FolderEntry> entries;
    if (entryAt(folder) == Entry::Absent)
        return {};
    const Failure failure = listFolder(folder, entries);
    if (!failure.isEmpty())
        return failure;
    for (const FolderEntry &entry : std::as_const(entries)) {
        const Slot slot = slotNamed(entry.name);
        if (!slot.isValid())
            continue;
        if (entry.kind != Entry::Folder) {
            if (refused)
                refused->append(entry.name);
            continue;
        }
        slotList.append({slot, folder + u'/' + entry.name});
    }
    std::sort(slotList.begin(), slotList.end(), [](const SlotFolder &a, const SlotFolder &b) {
        return a.slot < b.slot;
    });
    return {};
}

QString diaryPath(const DiaryFolders &diary, const QString &file)
{
    return file == noteName ? diary.note() : diary.archive() + u'/' + file;
}

// What a file holds now; absent only for "no such file".
bool readNow(const QString &path, bool &present, QByteArray &bytes, Failure &failure)
{
    const ReadResult read = readFile(path);
    present = read.ok;
    bytes = read.bytes;
    if (read.ok || (read.failure.kind == Failure::SystemError && read.failure.error == ENOENT))
        return true;
    failure = read.failure;
    return false;
}

// The day number a name begins with ("012. 03.04.2027"); -1 for any other name.
qint64 dayNumberOf(const QString &name)
{
    qsizetype digits = 0;
    while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9')
        ++digits;
    if (digits == 0 || !QStringView(name).sliced(digits).startsWith(u". "))
        return -1;
    bool ok = false;
    const qint64 number = name.left(digits).toLongLong(&ok);
    return ok ? number : -1;
}

bool sameName(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// A new day takes the count of files plus one: while no day file has a number above the count,
// neither the next new day nor any after it gets a number a day file has.
bool numberingSound(const QStringList &names)
{
    return std::none_of(names.cbegin(), names.cend(), [&](const QString &name) {
        return dayNumberOf(name) > names.size();
    });
}

// Whether the plan's removals would make the program give a new day a number a day file that
// stays has, where without them it would not. A diary numbered so already is left no worse.
bool removalsBreakNumbering(const DiaryFolders &diary, const RestorePlan &plan, Failure &failure)
{
    const Listing listing = listFiles(diary.archive());
    if (!listing.ok) {
        failure = listing.failure;
        return true;
    }
    QStringList without = listing.names;
    for (const RestoreStep &step : plan.steps) {
        const bool listed = std::any_of(without.cbegin(), without.cend(), [&](const QString &n) {
            return sameName(n, step.file);
        });
        if (step.file != noteName && !listed)
            without.append(step.file);
    }
    QStringList with = without;
    with.removeIf([&](const QString &name) {
        return std::any_of(plan.removals.cbegin(), plan.removals.cend(), [&](const RestoreStep &r) {
            return r.file != noteName && sameName(r.file, name);
        });
    });
    return numberingSound(without) && !numberingSound(with);
}

} // namespace

Failure folderAlreadyThere(const QString &path)
{
    int error = 0;
    switch (entryAt(path, &error)) {
    case Entry::Folder:
        return {};
    case Entry::Failed:
    case Entry::Absent:
        return failureAt(path, Failure::SystemError, error);
    default:
        return failureAt(path, Failure::NotRegularFile);
    }
}

int versionDays(const QString &appPath)
{
    const ReadResult read = readFile(settingsFile(appPath));
    if (!read.ok)
        return defaultVersionDays;
    bool ok = false;
    const int days = settingValue(read.bytes, "versions", "days").trimmed().toInt(&ok);
    return ok && days >= 0 ? qMin(days, 100000) : defaultVersionDays;
}

QDate versionDay()
{
    return seams::versionDay ? seams::versionDay() : QDate::currentDate();
}

QString Slot::name() const
{
    const QString dayName = day.toString(QStringLiteral("yyyy-MM-dd"));
    return number == 1 ? dayName : dayName + u'.' + QString::number(number);
}

Slot slotNamed(const QString &name)
{
    const qsizetype dot = name.indexOf(u'.');
    const QString dayName = dot < 0 ? name : name.left(dot);
    Slot slot;
    if (dayName.size() != 10)
        return {};
    slot.day = QDate::fromString(dayName, QStringLiteral("yyyy-MM-dd"));
    if (dot >= 0) {
        bool ok = false;
        const QString number = name.mid(dot + 1);
        slot.number = number.toInt(&ok);
        // Only the spelling name() gives: "2027-01-02.02" is no slot.
        if (!ok || slot.number < 2 || QString::number(slot.number) != number)
            return {};
    }
    return slot.isValid() && slot.name() == name ? slot : Slot();
}

void keepVersion(const DiaryFolders &diary,
                 const QString &dayFile,
                 bool present,
                 const QByteArray &bytes)
{
    const bool note = dayFile.isEmpty();
    const QString name = note ? QString(noteName) : dayFile;
    const Slot today{versionDay(), 1};
    const QString folder = slotFolder(diary, today);
    const bool keepable = isKeepableName(name, note);
    // The day's first save of the file keeps it; a later one finds it kept at this one look.
    if (keepable && entryAt(folder + u'/' + name) == Entry::File)
        return;
    if (versionDays(appPathOf(diary)) == 0 || keptOnDay(diary, today.day, name))
        return;
    const Failure failure = keepable ? keepState(diary, today, name, present, bytes)
                                     : failureAt(folder + u'/' + name, Failure::NotPlainName);
    if (!failure.isEmpty())
        recordMiss(diary, today, name, failure);
}

VersionList listVersions(const DiaryFolders &diary, const QString &file)
{
    VersionList list;
    QList<SlotFolder> slotList;
    list.failure = slotFolders(diary, slotList, &list.refused);
    for (auto slot = slotList.crbegin(); slot != slotList.crend(); ++slot) {
        QList<FolderEntry> entries;
        if (!listFolder(slot->path, entries).isEmpty())
            continue;
        std::sort(entries.begin(), entries.end(), [](const FolderEntry &a, const FolderEntry &b) {
            return a.name < b.name;
        });
        for (const FolderEntry &entry : std::as_const(entries)) {
            if (entry.name.startsWith(u'.') || (!file.isEmpty() && entry.name != file))
                continue;
            if (entry.kind == Entry::File)
                list.kept.append({slot->slot.name(), entry.name, entry.size});
            else
                list.refused.append(slot->slot.name() + u'/' + entry.name);
        }
    }
    const QList<MissLine> misses = missedLines(diary);
    for (auto miss = misses.crbegin(); miss != misses.crend(); ++miss) {
        if (file.isEmpty() || miss->file == file)
            list.missed.append({miss->slot, miss->file, miss->failure});
    }
    return list;
}

int removeOldVersions(const DiaryFolders &diary, const QDate &today, int days)
{
    if (days <= 0)
        return 0;
    // A save or a restore of another copy may be using the slotList right now.
    DiaryLock lock(diary.notes());
    if (!lock.takeIfFree())
        return 0;
    const QDate oldest = today.addDays(-days);
    QList<SlotFolder> slotList;
    if (!slotFolders(diary, slotList, nullptr).isEmpty())
        return 0;
    int removed = 0;
    for (const SlotFolder &slot : std::as_const(slotList)) {
        if (slot.slot.day < oldest && removeSlotFolder(slot.path))
            ++removed;
    }
    const QString missed = diary.notes() + u'/' + missedRecord;
    if (entryAt(missed) == Entry::File) {
        const QStringList lines = linesOf(missed);
        QStringList recent;
        for (const QString &line : lines) {
            const Slot slot = slotNamed(line.section(u'\t', 0, 0));
            if (!slot.isValid() || slot.day >= oldest)
                recent.append(line);
        }
        if (recent.size() != lines.size())
            writeFile(missed,
                      recent.isEmpty() ? QByteArray() : (recent.join(u'\n') + u'\n').toUtf8());
    }
    return removed;
}

RestorePlan planRestore(const DiaryFolders &diary, const QString &file, const Slot &moment)
{
    RestorePlan plan;
    QList<SlotFolder> slotList;
    plan.failure = slotFolders(diary, slotList, nullptr);
    if (!plan.failure.isEmpty())
        return plan;
    const auto later = std::find_if(slotList.cbegin(),
                                    slotList.cend(),
                                    [&](const SlotFolder &slot) { return !(slot.slot < moment); });
    // Only names a save keeps versions under: any other could lead out of the archive.
    const auto restorable
        = [](const QString &name) { return name == noteName || isKeepableName(name, false); };
    QStringList files;
    if (!file.isEmpty()) {
        if (!restorable(file)) {
            plan.failure = failureAt(diary.archive() + u'/' + file, Failure::NotPlainName);
            return plan;
        }
        files.append(file);
    } else {
        QSet<QString> seen;
        for (auto slot = later; slot != slotList.cend(); ++slot) {
            QList<FolderEntry> entries;
            listFolder(slot->path, entries);
            for (const FolderEntry &entry : std::as_const(entries)) {
                if (restorable(entry.name) && !seen.contains(entry.name)) {
                    seen.insert(entry.name);
                    files.append(entry.name);
                }
            }
            for (const QString &name : linesOf(slot->path + u'/' + newRecord)) {
                if (restorable(name) && !seen.contains(name)) {
                    seen.insert(name);
                    files.append(name);
                }
            }
        }
        std::sort(files.begin(), files.end());
    }
    for (const QString &name : std::as_const(files)) {
        const QString path = diaryPath(diary, name);
        auto slot = later;
        // Anything standing under the name in a slot stops the search: a link or a folder there is
        // refused below, not passed over for an older state.
        for (; slot != slotList.cend(); ++slot) {
            if (entryAt(slot->path + u'/' + name) != Entry::Absent
                || slotListsAsNew(slot->path, name))
                break;
        }
        if (slot == slotList.cend()) {
            plan.unchanged.append(name);
            continue;
        }
        const QString version = slot->path + u'/' + name;
        if (entryAt(version) == Entry::Absent) {
            // Not there then: what stands there now goes, if it is a file a save could have made.
            int error = 0;
            switch (entryAt(path, &error)) {
            case Entry::Absent:
                plan.unchanged.append(name);
                continue;
            case Entry::File:
                plan.removals.append({name, path, slot->slot.name()});
                continue;
            case Entry::Failed:
                plan.failure = failureAt(path, Failure::SystemError, error);
                break;
            default:
                plan.failure = failureAt(path, Failure::NotRegularFile);
                break;
            }
            plan.steps.clear();
            plan.removals.clear();
            return plan;
        }
        // A link or a folder in a slot was not put there by a save: it is refused, not read.
        const ReadResult kept = readFile(version, {maxFileSize, false});
        if (!kept.ok) {
            plan.failure = kept.failure;
            plan.steps.clear();
            return plan;
        }
        bool present = false;
        QByteArray now;
        if (!readNow(path, present, now, plan.failure)) {
            plan.steps.clear();
            plan.removals.clear();
            return plan;
        }
        if (present && now == kept.bytes)
            plan.unchanged.append(name);
        else
            plan.steps.append({name, path, slot->slot.name()});
    }
    if (!plan.removals.isEmpty() && removalsBreakNumbering(diary, plan, plan.failure)) {
        if (!plan.failure.isEmpty()) {
            plan.steps.clear();
            plan.removals.clear();
            return plan;
        }
        for (const RestoreStep &removal : std::as_const(plan.removals))
            plan.staying.append(removal.file);
        plan.removals.clear();
    }
    return plan;
}

Restored restore(const DiaryFolders &diary, const RestorePlan &plan)
{
    Restored result;
    if (plan.steps.isEmpty() && plan.removals.isEmpty()) {
        result.ok = true;
        return result;
    }
    DiaryLock lock(diary.notes());
    result.failure
        = lock.take(plan.steps.isEmpty() ? plan.removals.first().path : plan.steps.first().path);
    if (!result.failure.isEmpty())
        return result;
    // Another copy may have made a day file between the plan and the lock.
    RestorePlan checked = plan;
    if (!checked.removals.isEmpty() && removalsBreakNumbering(diary, checked, result.failure)) {
        if (!result.failure.isEmpty())
            return result;
        for (const RestoreStep &removal : std::as_const(checked.removals))
            result.staying.append(removal.file);
        checked.removals.clear();
    }
    // The states replaced go into a slot no save or restore has written: the day's own while it
    // has none, so that the day's first states stay the day's.
    const QDate today = versionDay();
    Slot undo{today, 1};
    while (entryAt(slotFolder(diary, undo)) != Entry::Absent && undo.number < slotsPerDay)
        ++undo.number;
    if (entryAt(slotFolder(diary, undo)) != Entry::Absent) {
        result.failure = failureAt(slotFolder(diary, undo), Failure::NotRegularFile);
        return result;
    }

    // Everything the restore replaces or takes away is kept before any file changes: without
    // its version nothing is touched.
    struct Write
    {
        QString file;
        QString path;
        QByteArray bytes;
    };
    QList<Write> writes;
    for (const RestoreStep &step : std::as_const(checked.steps)) {
        const ReadResult kept = readFile(slotFolder(diary, slotNamed(step.from)) + u'/' + step.file,
                                         {maxFileSize, false});
        if (!kept.ok) {
            result.failure = kept.failure;
            return result;
        }
        bool present = false;
        QByteArray now;
        if (!readNow(step.path, present, now, result.failure))
            return result;
        if (present && now == kept.bytes)
            continue;
        result.failure = keepState(diary, undo, step.file, present, now);
        if (!result.failure.isEmpty())
            return result;
        result.undo = undo.name();
        writes.append({step.file, step.path, kept.bytes});
    }
    for (const RestoreStep &removal : std::as_const(checked.removals)) {
        // Only a file that stands there itself: a link planted since the plan is refused unread.
        const ReadResult now = readFile(removal.path, {maxFileSize, false});
        if (!now.ok) {
            result.failure = now.failure;
            return result;
        }
        result.failure = keepState(diary, undo, removal.file, true, now.bytes);
        if (!result.failure.isEmpty())
            return result;
        result.undo = undo.name();
    }

    // Removals first: one that fails then stops the restore before any file is written.
    for (const RestoreStep &removal : std::as_const(checked.removals)) {
        result.failure = removeFile(removal.path);
        if (!result.failure.isEmpty())
            return result;
        result.removed.append(removal.file);
    }
    for (const Write &write : std::as_const(writes)) {
        const WriteResult written = writeFile(write.path, write.bytes);
        if (!written.ok) {
            result.failure = written.failure;
            return result;
        }
        result.restored.append(write.file);
    }
    result.ok = true;
    return result;
}

} // namespace store
