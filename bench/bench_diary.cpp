#include "ProgramFixture.h"

#include "platform/Platform.h"
#include "shell/Controls.h"
#include "shell/Memory.h"
#include "shell/TextBox.h"
#include "store/CodePage.h"
#include "store/Count.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Drafts.h"
#include "store/Listing.h"
#include "store/Search.h"
#include "store/Settings.h"
#include "store/Versions.h"
#include "store/Worker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>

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

// One line without a break, as a text pasted from elsewhere may be: the same sentences, spaces
// between them, and the CR LF a save puts after the text.
QByteArray oneLineText(qsizetype size)
{
    const QByteArray sentence = store::encode(QStringLiteral(
        "Сегодня утром шёл дождь, а к обеду выглянуло солнце, и мы пошли гулять в парк. "));
    QByteArray all = sentence.repeated(size / sentence.size() + 1);
    all.truncate(size - 2);
    return all + "\r\n";
}

enum class Lines { Many, One };

// Days of 1 and of 10 MB, in milliseconds.
void oneAndTenMB(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A program folder whose archive holds day files 1 to count, one day each, of about dayBytes
// bytes, made once per run and size.
QString diaryOf(int count, int dayBytes = 600)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[{count, dayBytes}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("date/notes/archive"));
        const QString archive = dir->filePath(QStringLiteral("date/notes/archive/"));
        const QByteArray day = diaryText(dayBytes);
        const QDate first(2012, 4, 2);
        for (int n = 1; n <= count; ++n) {
            const QString date
                = first.addDays(n - count - 1).toString(QStringLiteral("dd.MM.yyyy"));
            writeFile(archive + store::dayFileName(n, date), day);
        }
    }
    return dir->path();
}

// Day files 1 to count of 2 KB each: ten and a hundred years of writing.
QString diaryOf2K(int count)
{
    return diaryOf(count, 2048);
}

// A program folder with one day file of the given size, written today.
QString diaryWithDayOf(qsizetype size, Lines lines = Lines::Many)
{
    static std::map<std::pair<qsizetype, Lines>, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[{size, lines}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("date/notes/archive"));
        writeFile(
            dir->filePath(QStringLiteral("date/notes/archive/") + store::dayFileName(1, today)),
            lines == Lines::Many ? diaryText(size) : oneLineText(size));
    }
    return dir->path();
}

QString dayFileOf(const QString &appPath)
{
    return store::DiaryFolders(appPath).archive() + QLatin1Char('/') + store::dayFileName(1, today);
}

// What the reader and the add screen need of the store when they open: the list of day files
// and today's target.
void Floor_ListAndChoose(benchmark::State &state)
{
    const QString archive = store::DiaryFolders(diaryOf(int(state.range(0)))).archive();
    for (auto _ : state) {
        const store::Listing listing = store::listFiles(archive);
        benchmark::DoNotOptimize(store::chooseTarget(archive, listing.names.size(), today));
    }
}
BENCHMARK(Floor_ListAndChoose)
    ->Arg(0)
    ->Arg(10)
    ->Arg(3650)
    ->Arg(36500)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The reader's list in its order, with the day numbers by their value: the store's listing.
void Floor_ListInOrder(benchmark::State &state)
{
    const QString archive = store::DiaryFolders(diaryOf(int(state.range(0)))).archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(store::listFiles(archive));
}
BENCHMARK(Floor_ListInOrder)->Arg(3650)->Arg(36500)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every day file read and decoded as the viewer shows it: what a search to the end must do at
// least.
void Floor_ReadAllDayFiles(benchmark::State &state)
{
    const QString archive = store::DiaryFolders(diaryOf2K(int(state.range(0)))).archive();
    const QStringList names = store::listFiles(archive).names;
    for (auto _ : state) {
        for (const QString &name : names) {
            const store::ReadResult read = store::readFile(archive + QLatin1Char('/') + name);
            benchmark::DoNotOptimize(store::fileText(read.bytes));
        }
    }
}
BENCHMARK(Floor_ReadAllDayFiles)->Arg(3650)->Arg(36500)->Unit(benchmark::kMillisecond);

// The store's search through every day file, finding nothing.
void Search_ToTheEnd(benchmark::State &state)
{
    const QString archive = store::DiaryFolders(diaryOf2K(int(state.range(0)))).archive();
    const QStringList names = store::listFiles(archive).names;
    const std::atomic<bool> cancel = false;
    for (auto _ : state) {
        const store::FileSearch result = store::findInFiles(archive,
                                                            names,
                                                            int(names.size()) - 1,
                                                            int(names.size()),
                                                            -1,
                                                            QStringLiteral("Тверь"),
                                                            cancel);
        if (result.found >= 0 || result.passedOver > 0) {
            state.SkipWithError("the search found something or passed files over");
            break;
        }
    }
}
BENCHMARK(Search_ToTheEnd)->Arg(3650)->Arg(36500)->Unit(benchmark::kMillisecond);
// The names of the archive read with readdir() and nothing more: the least a count of the day
// files can do.
void Floor_Readdir(benchmark::State &state)
{
    const QByteArray archive
        = QFile::encodeName(store::DiaryFolders(diaryOf(int(state.range(0)))).archive());
    for (auto _ : state) {
        DIR *dir = opendir(archive.constData());
        if (!dir) {
            state.SkipWithError("the archive cannot be listed");
            break;
        }
        qint64 names = 0;
        while (const dirent *entry = readdir(dir))
            names += entry->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(Floor_Readdir)->Arg(3650)->Arg(100000)->Unit(benchmark::kMillisecond);

// The add screen's count of the day files alone, by the listing's rules.
void Part_CountDayFiles(benchmark::State &state)
{
    const QString archive = store::DiaryFolders(diaryOf(int(state.range(0)))).archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(store::countFiles(archive));
}
BENCHMARK(Part_CountDayFiles)->Arg(3650)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading and decoding a day file, as showing or editing it must at least.
void Floor_ReadDayFile(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(store::load(path));
}
BENCHMARK(Floor_ReadDayFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The same for a day file that is one line.
void Floor_ReadOneLine(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20, Lines::One));
    for (auto _ : state)
        benchmark::DoNotOptimize(store::load(path));
}
BENCHMARK(Floor_ReadOneLine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The least a save of an entry in front of a day file can do: read the day, write the entry and
// the day to a new file, put it on the disk, rename it into place and put the folder on the disk.
void Floor_RawWriteInFront(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray staged = QFile::encodeName(QFileInfo(path).path() + QStringLiteral("/.raw"));
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());
    const QByteArray entry = store::encode(QStringLiteral("[12:30:00]\r\nНовая запись.\r\n\r\n"));
    const QByteArray old = store::readFile(path).bytes;
    for (auto _ : state) {
        QByteArray bytes(old.size(), Qt::Uninitialized);
        const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        const bool read = in >= 0 && ::read(in, bytes.data(), size_t(bytes.size())) == bytes.size();
        ::close(in);
        const int out = ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written
            = out >= 0 && ::write(out, entry.constData(), size_t(entry.size())) == entry.size()
              && ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size()
              && ::fdatasync(out) == 0;
        ::close(out);
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool placed
            = ::rename(staged.constData(), name.constData()) == 0 && ::fsync(dir) == 0;
        ::close(dir);
        if (!read || !written || !placed) {
            state.SkipWithError("the raw write failed");
            break;
        }
        state.PauseTiming();
        store::writeFile(path, old);
        state.ResumeTiming();
    }
}
BENCHMARK(Floor_RawWriteInFront)->Arg(10)->Unit(benchmark::kMillisecond);

// Reads a file of size bytes whole, as a save must read the day it replaces.
bool rawRead(const QByteArray &name, QByteArray &bytes, qsizetype size)
{
    bytes = QByteArray(size, Qt::Uninitialized);
    const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const bool read = in >= 0 && ::read(in, bytes.data(), size_t(bytes.size())) == bytes.size();
    ::close(in);
    return read;
}

// Writes bytes to a new file beside name, puts it on the disk, renames it into place and puts the
// folder on the disk.
bool rawReplace(const QByteArray &name, const QByteArray &bytes)
{
    const QByteArray staged = name + ".raw";
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(name)).path());
    const int out = ::open(staged.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool written = out >= 0
                         && ::write(out, bytes.constData(), size_t(bytes.size())) == bytes.size()
                         && ::fdatasync(out) == 0;
    ::close(out);
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool placed = ::rename(staged.constData(), name.constData()) == 0 && ::fsync(dir) == 0;
    ::close(dir);
    return written && placed;
}

// The least a rewrite of a day file can do: read it, write the bytes to a new file, put it on
// the disk, rename it into place and put the folder on the disk.
void Floor_RawRewrite(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    const QByteArray name = QFile::encodeName(path);
    const qsizetype size = QFileInfo(path).size();
    for (auto _ : state) {
        QByteArray bytes;
        if (!rawRead(name, bytes, size) || !rawReplace(name, bytes)) {
            state.SkipWithError("the raw rewrite failed");
            break;
        }
    }
}
BENCHMARK(Floor_RawRewrite)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The least the day's first rewrite can do, which keeps the day as it was first: read it, write
// the copy as above, then the new bytes as above.
void Floor_RawRewriteWithVersion(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray copy
        = QFile::encodeName(QFileInfo(path).path() + QStringLiteral("/../raw-copy"));
    const qsizetype size = QFileInfo(path).size();
    for (auto _ : state) {
        QByteArray bytes;
        if (!rawRead(name, bytes, size) || !rawReplace(copy, bytes) || !rawReplace(name, bytes)) {
            state.SkipWithError("the raw rewrite failed");
            break;
        }
    }
}
BENCHMARK(Floor_RawRewriteWithVersion)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The store putting an entry in front of a day file: the lock, the day read under it, the save.
void Floor_SaveEntryInFront(benchmark::State &state)
{
    const QString path = dayFileOf(diaryWithDayOf(state.range(0) << 20));
    const QString folder = QFileInfo(path).path();
    const QString name = QFileInfo(path).fileName();
    const QByteArray old = store::readFile(path).bytes;
    for (auto _ : state) {
        if (!store::addEntry(
                 folder, name, QStringLiteral("[12:30:00]"), QStringLiteral("Новая запись."))
                 .ok)
            state.SkipWithError("save failed");
        state.PauseTiming();
        store::writeFile(path, old);
        state.ResumeTiming();
    }
}
BENCHMARK(Floor_SaveEntryInFront)->Arg(10)->Unit(benchmark::kMillisecond);

// An entry put in front of a 10 MB day with versions kept (lumidary.ini's days, 60 by default,
// 0 none): every save the first of a new day, which keeps the day as it was, or every save on one
// day after its first, which keeps nothing more.
void Versions_SaveEntryInFront(benchmark::State &state, bool firstOfDay, int days)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("date/notes/archive"));
    writeFile(store::settingsFile(dir.path()),
              "[versions]\ndays=" + QByteArray::number(days) + '\n');
    const QString folder = store::DiaryFolders(dir.path()).archive();
    const QString name = store::dayFileName(1, today);
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray old = diaryText(10 << 20);
    writeFile(path, old);
    QDate day(2027, 1, 2);
    store::seams::versionDay = [&day] { return day; };
    const auto save = [&] {
        return store::addEntry(
                   folder, name, QStringLiteral("[12:30:00]"), QStringLiteral("Новая запись."))
            .ok;
    };
    if (!firstOfDay && !save())
        state.SkipWithError("save failed");
    for (auto _ : state) {
        if (!save())
            state.SkipWithError("save failed");
        state.PauseTiming();
        store::writeFile(path, old);
        if (firstOfDay) {
            QDir(store::DiaryFolders(dir.path()).versions()).removeRecursively();
            day = day.addDays(1);
        }
        state.ResumeTiming();
    }
    store::seams::versionDay = nullptr;
}
BENCHMARK_CAPTURE(Versions_SaveEntryInFront, FirstOfDay, true, 60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Versions_SaveEntryInFront, LaterThatDay, false, 60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Versions_SaveEntryInFront, VersionsOff, true, 0)->Unit(benchmark::kMillisecond);

// The viewer's text box taking a day file's text and painting it, without the screen around it.
void Part_TextBoxShow(benchmark::State &state)
{
    const QString text = store::load(dayFileOf(diaryWithDayOf(state.range(0) << 20))).text;
    for (auto _ : state) {
        QWidget window;
        window.resize(441, 392);
        auto *box = new shell::TextBox(
            &window, QStringLiteral("Text1"), shell::TextBox::VerticalScrollBar);
        box->setCentred(true);
        box->setLocked(true);
        box->setGeometry(128, 16, 305, 369);
        window.show();
        box->setText(text);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(Part_TextBoxShow)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The program pointed at a prepared folder. The main menu stays open underneath, so the program
// lives on while the measured screens come and go.
class Program
{
public:
    explicit Program(const QString &appPath)
    {
        platform::hooks().appPath = appPath;
        m_fixture.Show(QStringLiteral("Form1"));
    }
    ~Program() { m_fixture.shell.End(); }

    // As a handler shows it: what a screen leaves for after its first frame stays pending.
    QWidget *Show(const QString &name) { return m_fixture.shell.Show(name); }
    QWidget *screen(const QString &name) const { return m_fixture.screen(name); }
    void close(const QString &name)
    {
        m_fixture.shell.Close(name);
        ProgramFixture::flushClosedScreens();
    }
    void click(const QString &screen, int index) { m_fixture.click(screen, index); }
    // Any message box means the road measured was not the one meant.
    bool check(benchmark::State &state) const
    {
        if (m_fixture.messages.isEmpty())
            return true;
        state.SkipWithError(qPrintable(m_fixture.messages.first().text));
        return false;
    }

private:
    ProgramFixture m_fixture;
};

QAbstractItemView *fileList(QWidget *reader)
{
    return reader ? reader->findChild<QAbstractItemView *>(QStringLiteral("File1")) : nullptr;
}

QPlainTextEdit *textBox(QWidget *screen)
{
    return screen ? screen->findChild<QPlainTextEdit *>(QStringLiteral("Text1")) : nullptr;
}

// Notes whether a widget painted a frame while a condition held, so that a figure ends with the
// frame that shows the result, not with the work before it.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<bool()> done)
        : m_done(std::move(done))
    {
        if (widget)
            widget->installEventFilter(this);
    }
    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_shown)
            m_shown = m_done();
        return false;
    }

private:
    std::function<bool()> m_done;
    bool m_shown = false;
};

// Runs events until the watched widget has painted the result; false if it never comes. Waits
// for events rather than spinning, so that the CPU time is the program's work alone.
bool untilShown(const PaintWatch &watch)
{
    QElapsedTimer waited;
    waited.start();
    QTimer heartbeat;
    heartbeat.start(1000);
    while (!watch.shown()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the events the screen left, until its file list shows every day file.
bool settle(QWidget *screen, int files)
{
    QAbstractItemView *list = fileList(screen);
    if (!list)
        return false;
    // The listing comes from the reading pool, which a quiet machine's event loop can outrun.
    return QTest::qWaitFor(
        [list, files] { return list->model() && list->model()->rowCount() >= files; }, 10000);
}

// Showing a screen until its first frame is painted. Work the screen leaves for later is not in
// it; the figures of the complete screen below count that too.
void showAndPaint(Program &program, const QString &name)
{
    if (QWidget *screen = program.Show(name))
        screen->repaint();
}

void Reader_Load(benchmark::State &state)
{
    const int files = int(state.range(0));
    Program program(diaryOf(files));
    for (auto _ : state) {
        showAndPaint(program, QStringLiteral("readnote"));
        state.PauseTiming();
        if (!settle(program.screen(QStringLiteral("readnote")), files)) {
            state.SkipWithError("the reader did not list the day files");
            break;
        }
        program.close(QStringLiteral("readnote"));
        state.ResumeTiming();
    }
    program.check(state);
}
// A fixed count: each iteration also pays, untimed, for the listing that follows the frame.
BENCHMARK(Reader_Load)
    ->Arg(0)
    ->Arg(10)
    ->Arg(3650)
    ->Arg(100000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The reader complete: shown, and its list painted with every day file in it.
void Reader_Listed(benchmark::State &state)
{
    const int files = int(state.range(0));
    Program program(diaryOf(files));
    for (auto _ : state) {
        QWidget *reader = program.Show(QStringLiteral("readnote"));
        QAbstractItemView *list = fileList(reader);
        if (!list) {
            state.SkipWithError("the reader has no file list");
            break;
        }
        // Filled when the names are in, an empty archive too.
        bool filled = false;
        const QMetaObject::Connection reset = QObject::connect(
            list->model(), &QAbstractItemModel::modelReset, list, [&filled] { filled = true; });
        const PaintWatch listed(list->viewport(), [&filled, list, files] {
            return filled && list->model()->rowCount() >= files;
        });
        reader->repaint();
        const bool shown = untilShown(listed);
        QObject::disconnect(reset);
        if (!shown) {
            state.SkipWithError("the reader did not show the day files");
            break;
        }
        state.PauseTiming();
        program.close(QStringLiteral("readnote"));
        state.ResumeTiming();
    }
    program.check(state);
}
BENCHMARK(Reader_Listed)->Arg(0)->Arg(3650)->Arg(100000)->Unit(benchmark::kMillisecond);

// F3 in the reader until its message that nothing was found: the search on its thread and the
// way back to the screen.
void Reader_FindNothing(benchmark::State &state)
{
    const int files = int(state.range(0));
    Program program(diaryOf2K(files));
    QWidget *reader = program.Show(QStringLiteral("readnote"));
    if (!settle(reader, files)) {
        state.SkipWithError("the reader did not list the day files");
        return;
    }
    int said = 0;
    platform::hooks().findBox = [](const QString &, const QString &, const QString &) {
        return std::optional<QString>(QStringLiteral("Тверь"));
    };
    platform::hooks().messageBox
        = [&said](const QString &, platform::MsgIcon, const QString &) { ++said; };
    QAbstractItemView *list = fileList(reader);
    // The longest the event loop went without turning while the search ran: the reader's
    // freeze, if any.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start(1);
    for (auto _ : state) {
        const int before = said;
        sinceTick.start();
        // The first F3 asks for the text, the box answering at once.
        QTest::keyClick(list, Qt::Key_F3);
        QElapsedTimer waited;
        waited.start();
        while (said == before && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (said == before) {
            state.SkipWithError("no message that nothing was found");
            break;
        }
    }
    state.counters["longest_gap_ms"] = double(longestGap);
}
BENCHMARK(Reader_FindNothing)->Arg(3650)->Arg(36500)->Unit(benchmark::kMillisecond);

void AddNote_Load(benchmark::State &state)
{
    Program program(diaryOf(int(state.range(0))));
    for (auto _ : state) {
        showAndPaint(program, QStringLiteral("addnote"));
        state.PauseTiming();
        QCoreApplication::processEvents();
        program.close(QStringLiteral("addnote"));
        state.ResumeTiming();
    }
    program.check(state);
}
// A fixed count: each iteration also pays, untimed, for the listing that follows the frame.
BENCHMARK(AddNote_Load)
    ->Arg(0)
    ->Arg(10)
    ->Arg(3650)
    ->Arg(100000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

// The add screen complete: shown, and its greeting painted with today's date in it.
void AddNote_Settled(benchmark::State &state)
{
    Program program(diaryOf(int(state.range(0))));
    for (auto _ : state) {
        QWidget *add = program.Show(QStringLiteral("addnote"));
        auto *greeting = add ? add->findChild<QLabel *>(QStringLiteral("Label3")) : nullptr;
        const PaintWatch greeted(greeting, [greeting] { return greeting->text().contains(today); });
        if (add)
            add->repaint();
        if (!greeting || !untilShown(greeted)) {
            state.SkipWithError("the add screen did not greet");
            break;
        }
        state.PauseTiming();
        program.close(QStringLiteral("addnote"));
        state.ResumeTiming();
    }
    program.check(state);
}
BENCHMARK(AddNote_Settled)->Arg(0)->Arg(3650)->Arg(100000)->Unit(benchmark::kMillisecond);

// Opens the reader and returns the point of the first day file in its list.
QPoint openReader(Program &program, QAbstractItemView **list)
{
    *list = fileList(program.Show(QStringLiteral("readnote")));
    if (!settle(program.screen(QStringLiteral("readnote")), 1))
        return {};
    return (*list)->visualRect((*list)->model()->index(0, 0)).center();
}

// A click on the day file until the viewer has painted its text: a day of many lines, and the same
// day file as one line without a break.
void Reader_Select(benchmark::State &state, Lines lines)
{
    Program program(diaryWithDayOf(state.range(0) << 20, lines));
    for (auto _ : state) {
        state.PauseTiming();
        QAbstractItemView *list = nullptr;
        const QPoint first = openReader(program, &list);
        QPlainTextEdit *viewer = textBox(program.screen(QStringLiteral("readnote")));
        if (first.isNull() || !viewer) {
            state.SkipWithError("the reader did not list the day file");
            break;
        }
        const int before = viewer->document()->revision();
        const PaintWatch shown(viewer->viewport(), [viewer, before] {
            return viewer->document()->revision() != before;
        });
        state.ResumeTiming();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        if (!untilShown(shown)) {
            state.SkipWithError("the viewer did not show the day file");
            break;
        }
        state.PauseTiming();
        program.close(QStringLiteral("readnote"));
        state.ResumeTiming();
    }
    program.check(state);
}

BENCHMARK_CAPTURE(Reader_Select, DayFile, Lines::Many)->Apply(oneAndTenMB);
BENCHMARK_CAPTURE(Reader_Select, OneLine, Lines::One)->Apply(oneAndTenMB);

// A click on the edit icon until the editor has painted the text.
void Editor_Open(benchmark::State &state, Lines lines)
{
    Program program(diaryWithDayOf(state.range(0) << 20, lines));
    for (auto _ : state) {
        state.PauseTiming();
        QAbstractItemView *list = nullptr;
        const QPoint first = openReader(program, &list);
        if (first.isNull()) {
            state.SkipWithError("the reader did not list the day file");
            break;
        }
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
        QCoreApplication::processEvents();
        auto *icon = program.screen(QStringLiteral("readnote"))
                         ->findChild<QWidget *>(QStringLiteral("Picture1"));
        state.ResumeTiming();
        QTest::mouseClick(icon, Qt::LeftButton);
        QPlainTextEdit *editor = textBox(program.screen(QStringLiteral("EditNote")));
        const PaintWatch shown(editor ? editor->viewport() : nullptr,
                               [editor] { return editor->document()->characterCount() > 1; });
        if (!editor || !untilShown(shown)) {
            state.SkipWithError("the editor did not show the day file");
            break;
        }
        state.PauseTiming();
        program.close(QStringLiteral("EditNote"));
        state.ResumeTiming();
    }
    program.check(state);
}

BENCHMARK_CAPTURE(Editor_Open, DayFile, Lines::Many)->Apply(oneAndTenMB);
BENCHMARK_CAPTURE(Editor_Open, OneLine, Lines::One)->Apply(oneAndTenMB);

// The resident memory of the process now and at its peak since the peak was last set back, in
// MiB (Linux: /proc/self/status); the peak is set back by writing 5 to /proc/self/clear_refs.
double residentMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Opens the editor on the first day file, as a click on it and on the edit icon do, and returns
// its text box.
QPlainTextEdit *editFirstDay(Program &program)
{
    QAbstractItemView *list = nullptr;
    const QPoint first = openReader(program, &list);
    if (first.isNull())
        return nullptr;
    // The day is read on the pool: the edit icon hands over only a text the viewer shows.
    QPlainTextEdit *viewer = textBox(program.screen(QStringLiteral("readnote")));
    if (!viewer)
        return nullptr;
    const int before = viewer->document()->revision();
    const PaintWatch shown(viewer->viewport(),
                           [viewer, before] { return viewer->document()->revision() != before; });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    if (!untilShown(shown))
        return nullptr;
    auto *icon = program.screen(QStringLiteral("readnote"))
                     ->findChild<QWidget *>(QStringLiteral("Picture1"));
    QTest::mouseClick(icon, Qt::LeftButton);
    QCoreApplication::processEvents();
    return textBox(program.screen(QStringLiteral("EditNote")));
}

// A program folder with one day file of the given size and no versions kept (lumidary.ini's
// days=0).
QString diaryWithoutVersionsOf(qsizetype size)
{
    static std::map<qsizetype, std::unique_ptr<QTemporaryDir>> made;
    auto &dir = made[size];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QDir(dir->path()).mkpath(QStringLiteral("date/notes/archive"));
        writeFile(store::settingsFile(dir->path()), "[versions]\ndays=0\n");
        writeFile(
            dir->filePath(QStringLiteral("date/notes/archive/") + store::dayFileName(1, today)),
            diaryText(size));
    }
    return dir->path();
}

// The editor's save of a day with a word added at its end, from the click until the reader is
// back and painted. peak_mib: how far the resident memory rose above what it was before the
// click (the day's document, the text kept of it and the program), against the file's size.
// In a fresh process the save is the day's first, which keeps the day's version first (a copy
// of the file written and synced); VersionsOff keeps none, as every later save that day.
void editorSave(benchmark::State &state, bool versions)
{
    const QString appPath = versions ? diaryWithDayOf(state.range(0) << 20)
                                     : diaryWithoutVersionsOf(state.range(0) << 20);
    const QString path = dayFileOf(appPath);
    const QByteArray old = store::readFile(path).bytes;
    Program program(appPath);
    double peak = 0;
    double before = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::writeFile(path, old);
        QPlainTextEdit *editor = editFirstDay(program);
        if (!editor) {
            state.SkipWithError("the editor did not open");
            break;
        }
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral(" Ещё."));
        QCoreApplication::processEvents();
        resetPeakMemory();
        before = residentMiB("VmRSS:");
        state.ResumeTiming();
        program.click(QStringLiteral("EditNote"), 0);
        QWidget *reader = program.screen(QStringLiteral("readnote"));
        const PaintWatch back(reader, [] { return true; });
        if (!reader || !untilShown(back)) {
            state.SkipWithError("the reader did not come back");
            break;
        }
        state.PauseTiming();
        peak = std::max(peak, residentMiB("VmHWM:") - before);
        program.close(QStringLiteral("readnote"));
        state.ResumeTiming();
    }
    state.counters["peak_mib"] = peak;
    state.counters["before_mib"] = before;
    state.counters["file_mib"] = double(old.size()) / (1 << 20);
    program.check(state);
    store::writeFile(path, old);
}

void Editor_Save(benchmark::State &state)
{
    editorSave(state, true);
}
BENCHMARK(Editor_Save)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void Editor_SaveVersionsOff(benchmark::State &state)
{
    editorSave(state, false);
}
BENCHMARK(Editor_SaveVersionsOff)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// A key typed at the end of a day that is one line, until the editor has painted it.
void Editor_TypeAtEndOneLine(benchmark::State &state)
{
    Program program(diaryWithDayOf(state.range(0) << 20, Lines::One));
    QPlainTextEdit *editor = editFirstDay(program);
    if (!editor) {
        state.SkipWithError("the editor did not open");
        return;
    }
    editor->window()->activateWindow();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const int before = editor->document()->revision();
        const PaintWatch shown(editor->viewport(), [editor, before] {
            return editor->document()->revision() != before;
        });
        QTest::keyClick(editor, Qt::Key_A);
        if (!untilShown(shown)) {
            state.SkipWithError("the editor did not paint the key");
            break;
        }
    }
    program.check(state);
}
BENCHMARK(Editor_TypeAtEndOneLine)->Arg(1)->Arg(10)->Iterations(10)->Unit(benchmark::kMillisecond);

// Keys typed at a typist's pace, ten a second, each until the box has painted it: in the new
// entry, the notepad and the editor on a 10 MB day, with drafts kept and without. Between keys
// the event loop runs as it would, so the draft's timer, the copy of the text it hands over and
// the writing thread all happen among the keys. max_ms: the slowest key of the run; handover_ms:
// the GUI thread's part of one draft (the copy of the text handed to the writing thread).
enum class Writing { Entry, Note, Editor };

void Typing_KeyToPaint(benchmark::State &state, Writing where, bool drafts)
{
    const QString appPath = where == Writing::Editor ? diaryWithDayOf(10 << 20) : diaryOf(0);
    const QString draftsFolder = store::DiaryFolders(appPath).drafts();
    store::waitForWriting(60000);
    QDir(draftsFolder).removeRecursively();
    store::DraftKeeper::setEnabled(drafts);
    double slowest = 0;
    {
        Program program(appPath);
        const QString name = where == Writing::Entry  ? QStringLiteral("addnote")
                             : where == Writing::Note ? QStringLiteral("lumidary")
                                                      : QStringLiteral("EditNote");
        QPlainTextEdit *box = nullptr;
        if (where == Writing::Editor)
            box = editFirstDay(program);
        else
            box = textBox(program.Show(name));
        QWidget *screen = program.screen(name);
        // Past the question about a draft, so that the box's changes are kept.
        QElapsedTimer waited;
        waited.start();
        while (screen && !screen->findChild<store::DraftKeeper *>() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!box || !screen || !screen->findChild<store::DraftKeeper *>()) {
            state.SkipWithError("the writing screen did not open");
            store::DraftKeeper::setEnabled(true);
            return;
        }
        screen->activateWindow();
        box->setFocus();
        box->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        QElapsedTimer pace;
        pace.start();
        for (auto _ : state) {
            // The rest of the tenth of a second since the last key, the event loop running.
            QEventLoop rest;
            QTimer::singleShot(
                int(qMax<qint64>(0, 100 - pace.elapsed())), &rest, &QEventLoop::quit);
            rest.exec();
            pace.restart();
            const int before = box->document()->revision();
            const PaintWatch shown(box->viewport(),
                                   [box, before] { return box->document()->revision() != before; });
            QElapsedTimer key;
            key.start();
            QTest::keyClick(box, Qt::Key_A);
            if (!untilShown(shown)) {
                state.SkipWithError("the box did not paint the key");
                break;
            }
            const double ms = double(key.nsecsElapsed()) / 1e6;
            slowest = std::max(slowest, ms);
            state.SetIterationTime(ms / 1000);
        }
        // What the GUI thread spends when the draft's wait ends: the copy of the box's text.
        if (drafts) {
            QElapsedTimer handover;
            handover.start();
            screen->findChild<store::DraftKeeper *>()->keepNow();
            state.counters["handover_ms"] = double(handover.nsecsElapsed()) / 1e6;
        }
        program.check(state);
        store::waitForWriting(60000);
        state.counters["draft_written"] = QFileInfo::exists(draftsFolder) ? 1 : 0;
    }
    state.counters["max_ms"] = slowest;
    store::waitForWriting(60000);
    QDir(draftsFolder).removeRecursively();
    store::DraftKeeper::setEnabled(true);
}

void typingPace(benchmark::internal::Benchmark *benchmark)
{
    benchmark->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Typing_KeyToPaint, Entry_Drafts, Writing::Entry, true)->Apply(typingPace);
BENCHMARK_CAPTURE(Typing_KeyToPaint, Entry_NoDrafts, Writing::Entry, false)->Apply(typingPace);
BENCHMARK_CAPTURE(Typing_KeyToPaint, Note_Drafts, Writing::Note, true)->Apply(typingPace);
BENCHMARK_CAPTURE(Typing_KeyToPaint, Note_NoDrafts, Writing::Note, false)->Apply(typingPace);
BENCHMARK_CAPTURE(Typing_KeyToPaint, Editor10MB_Drafts, Writing::Editor, true)->Apply(typingPace);
BENCHMARK_CAPTURE(Typing_KeyToPaint, Editor10MB_NoDrafts, Writing::Editor, false)
    ->Apply(typingPace);

// The add screen left alone for a second with a long text pasted into its entry box, the cursor
// at its end: what the blinking cursor and the ticking clock cost the program meanwhile. The CPU
// time of an iteration is the share of a core kept busy (100 ms = 10 %).
void AddNote_Idle(benchmark::State &state, Lines lines)
{
    const QString text = store::decode(lines == Lines::Many ? diaryText(state.range(0) << 20)
                                                            : oneLineText(state.range(0) << 20))
                             .replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Program program(diaryOf(0));
    QWidget *add = program.Show(QStringLiteral("addnote"));
    QPlainTextEdit *box = textBox(add);
    if (!box) {
        state.SkipWithError("the add screen has no entry box");
        return;
    }
    add->activateWindow();
    box->setFocus();
    box->setPlainText(text);
    box->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    int paints = 0;
    const PaintWatch counted(box->viewport(), [&paints] {
        ++paints;
        return false;
    });
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state.counters["box_paints"] = benchmark::Counter(paints, benchmark::Counter::kAvgIterations);
    program.check(state);
}

BENCHMARK_CAPTURE(AddNote_Idle, ManyLines, Lines::Many)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddNote_Idle, OneLine, Lines::One)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void AddNote_SaveInFront(benchmark::State &state)
{
    const QString appPath = diaryWithDayOf(state.range(0) << 20);
    const QString path = dayFileOf(appPath);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray old = file.readAll();
    file.close();
    Program program(appPath);
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(path, old);
        QWidget *add = program.Show(QStringLiteral("addnote"));
        QCoreApplication::processEvents();
        if (QPlainTextEdit *box = textBox(add))
            box->setPlainText(QStringLiteral("Новая запись."));
        state.ResumeTiming();
        program.click(QStringLiteral("addnote"), 0);
        QCoreApplication::processEvents();
        state.PauseTiming();
        program.close(QStringLiteral("news"));
        state.ResumeTiming();
    }
    program.check(state);
    writeFile(path, old);
}
BENCHMARK(AddNote_SaveInFront)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    // A fresh process for one figure (LUMIDARY_BENCH_FRESH) meets memory as the program does.
    shell::prepareMemory();
    // Otherwise large blocks stay with the program between iterations instead of going back to
    // the system and faulting in afresh: that cost depends on what ran before, and would blur
    // every ratio.
#ifdef __GLIBC__
    if (qEnvironmentVariableIsEmpty("LUMIDARY_BENCH_FRESH")) {
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }
#endif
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
