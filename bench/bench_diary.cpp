#include "ProgramFixture.h"

#include "store/Store.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

const QString today = QStringLiteral("02.04.2012");

// Entries as a user writes them: a header, some lines of Russian text, a blank line.
QByteArray diaryText(qsizetype size)
{
    const QString line = QStringLiteral(
        "Сегодня утром шёл дождь, а к обеду выглянуло солнце, и мы пошли гулять в парк.\r\n");
    QString entry = QStringLiteral("[12:30:00]\r\n");
    for (int i = 0; i < 12; ++i)
        entry += line;
    entry += QStringLiteral("\r\n");
    const QByteArray bytes = store::encode(entry);
    QByteArray all = bytes.repeated(size / bytes.size() + 1);
    all.truncate(size - 2);
    return all + "\r\n";
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A program folder whose archive holds day files 1 to count, one day each, made once per run.
QString diaryOf(int count)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[count];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("date/notes/archive"));
        const QString archive = dir->filePath(QStringLiteral("date/notes/archive/"));
        const QByteArray day = diaryText(600);
        const QDate first(2012, 4, 2);
        for (int n = 1; n <= count; ++n) {
            const QString date
                = first.addDays(n - count - 1).toString(QStringLiteral("dd.MM.yyyy"));
            writeFile(archive + store::dayFileName(n, date), day);
        }
    }
    return dir->path();
}

// A program folder with one day file of the given size, written today.
QString diaryWithDayOf(qsizetype size)
{
    static std::map<qsizetype, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[size];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("date/notes/archive"));
        writeFile(
            dir->filePath(QStringLiteral("date/notes/archive/") + store::dayFileName(1, today)),
            diaryText(size));
    }
    return dir->path();
}

QString dayFileOf(const QString &appPath)
{
    return store::archiveFolder(appPath) + QLatin1Char('/') + store::dayFileName(1, today);
}

// What the reader and the add screen need of the store when they open: the list of day files
// and today's target.
void Floor_ListAndChoose(benchmark::State &state)
{
    const QString archive = store::archiveFolder(diaryOf(int(state.range(0))));
    for (auto _ : state) {
        const store::Listing listing = store::listFiles(archive);
        benchmark::DoNotOptimize(store::chooseTarget(archive, listing.names.size(), today));
    }
}
BENCHMARK(Floor_ListAndChoose)
    ->Arg(0)
    ->Arg(10)
    ->Arg(3650)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// Reading and decoding a day file, as showing or editing it must at least.
void Floor_ReadDayFile(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(store::load(path));
}
BENCHMARK(Floor_ReadDayFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Putting an entry in front of a day file: the old content, the entry, and the atomic save.
void Floor_SaveEntryInFront(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    const QString old = store::load(path).text;
    for (auto _ : state) {
        const QString text
            = store::entryText(QStringLiteral("[12:30:00]"), QStringLiteral("Новая запись."), old);
        if (!store::save(path, text).ok)
            state.SkipWithError("save failed");
    }
    store::save(path, old);
}
BENCHMARK(Floor_SaveEntryInFront)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
