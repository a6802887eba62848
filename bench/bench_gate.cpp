// The gate as a user meets it, one figure a process: Enter on the proceed item with the right
// password until the target is complete, against the hash alone. Each run starts a program
// afresh, as a user's Enter meets a process that has hashed nothing yet.
//   bench_gate make FOLDER DAYS       a program folder with DAYS day files and the password
//   bench_gate hash FOLDER            the hash alone, on the GUI thread, the gate open
//   bench_gate listing FOLDER         the archive's listing alone, the gate open
//   bench_gate enter FOLDER TARGET    Enter until readnote or addnote is complete
// Each prints its figure in milliseconds; enter also prints the longest the event loop went
// without turning meanwhile (the window's freeze) and the time from the target's showing until it
// was complete.

#include "ProgramFixture.h"

#include "platform/Platform.h"
#include "shell/FileListBox.h"
#include "shell/Memory.h"
#include "store/Diary.h"
#include "store/DiaryFolders.h"
#include "store/Listing.h"
#include "store/Password.h"
#include "store/Settings.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

const QString password = QStringLiteral("654321");
const QString today = QStringLiteral("02.04.2012"); // the fixture's clock

int make(const QString &folder, int days)
{
    const QString archive = folder + QStringLiteral("/date/notes/archive/");
    if (!QDir().mkpath(archive))
        return 1;
    QFile settings(store::settingsFile(folder));
    if (!settings.open(QIODevice::WriteOnly)
        || settings.write("[password]\nhash=\"" + store::hashPassword(password) + "\"\n") < 0)
        return 1;
    const QByteArray day = QByteArray("[12:30:00]\r\n") + QByteArray(600, 'a') + "\r\n\r\n";
    const QDate first(2012, 4, 2);
    for (int n = 1; n <= days; ++n) {
        QFile file(archive
                   + store::dayFileName(
                       n, first.addDays(n - days - 1).toString(QStringLiteral("dd.MM.yyyy"))));
        if (!file.open(QIODevice::WriteOnly) || file.write(day) != day.size())
            return 1;
    }
    return 0;
}

// The program on the folder, the gate opened from the main menu with the password typed, its
// proceed item chosen from the keyboard.
class Gate
{
public:
    Gate(const QString &folder, const QString &target)
    {
        platform::hooks().appPath = folder;
        m_program.Show(QStringLiteral("Form1"));
        m_program.click(QStringLiteral("Form1"), target == QLatin1String("readnote") ? 1 : 0);
        QWidget *gate = m_program.screen(QStringLiteral("PassForm"));
        auto *box = gate ? gate->findChild<QLineEdit *>(QStringLiteral("Text1")) : nullptr;
        m_proceed = m_program.item(QStringLiteral("PassForm"), 0);
        if (!box || !m_proceed || !QTest::qWaitForWindowExposed(gate))
            qFatal("no gate");
        ProgramFixture::typeInto(box, password);
        m_proceed->setFocus();
        QCoreApplication::processEvents();
    }
    ProgramFixture &program() { return m_program; }
    QLabel *proceed() const { return m_proceed; }

private:
    ProgramFixture m_program;
    QLabel *m_proceed = nullptr;
};

// Ends at the first frame that shows the target complete: the reader's list painted with every
// day file, or the add screen's greeting with today's date.
class Complete : public QObject
{
public:
    Complete(ProgramFixture &program, const QString &target, int days)
        : m_program(program)
        , m_target(target)
        , m_days(days)
    {
        qApp->installEventFilter(this);
    }
    bool done() const { return m_done; }
    // When the target was shown, on the clock of the figure.
    qint64 shownAt() const { return m_shownAt; }
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWidget *screen = m_program.screen(m_target);
        if (event->type() == QEvent::Show && screen && watched == screen && m_shownAt < 0)
            m_shownAt = clock.nsecsElapsed();
        if (event->type() != QEvent::Paint || m_done)
            return false;
        if (!screen || !screen->isVisible())
            return false;
        if (m_target == QLatin1String("readnote")) {
            auto *list = screen->findChild<shell::FileListBox *>(QStringLiteral("File1"));
            m_done = list && watched == list->viewport() && list->isFilled()
                     && list->model()->rowCount() >= m_days;
        } else {
            auto *greeting = screen->findChild<QLabel *>(QStringLiteral("Label3"));
            m_done = greeting && watched == greeting && greeting->text().contains(today);
        }
        return false;
    }

private:
    ProgramFixture &m_program;
    QString m_target;
    int m_days;
    bool m_done = false;
    qint64 m_shownAt = -1;
};

int enter(const QString &folder, const QString &target)
{
    const int days = int(store::listFiles(store::DiaryFolders(folder).archive()).names.size());
    Gate gate(folder, target);
    Complete complete(gate.program(), target, days);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    tick.start(1);
    QElapsedTimer &took = complete.clock;
    took.start();
    sinceTick.start();
    QTest::keyClick(gate.proceed(), Qt::Key_Return);
    while (!complete.done() && took.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const qint64 ns = took.nsecsElapsed();
    longestGap = std::max(longestGap, sinceTick.elapsed());
    if (!complete.done() || !gate.program().messages.isEmpty())
        qFatal("the %s screen did not come", qPrintable(target));
    std::printf("%.3f %lld %.3f\n",
                double(ns) / 1e6,
                static_cast<long long>(longestGap),
                double(ns - complete.shownAt()) / 1e6);
    return 0;
}

int hash(const QString &folder)
{
    Gate gate(folder, QStringLiteral("readnote"));
    const store::PasswordHash setting = store::readPasswordHash(store::settingsFile(folder));
    QElapsedTimer took;
    took.start();
    const bool right = store::verifyPassword(setting.hash, password);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    if (!right)
        qFatal("the password does not match");
    std::printf("%.3f\n", ms);
    return 0;
}

int listing(const QString &folder)
{
    Gate gate(folder, QStringLiteral("readnote"));
    QElapsedTimer took;
    took.start();
    // The listing comes in the reader's order.
    const store::Listing listed = store::listFiles(store::DiaryFolders(folder).archive());
    const double ms = double(took.nsecsElapsed()) / 1e6;
    if (!listed.ok)
        qFatal("no listing");
    std::printf("%.3f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    shell::prepareMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString what = args.value(1);
    const QString folder = args.value(2);
    if (what == QLatin1String("make") && args.size() == 4)
        return make(folder, args.at(3).toInt());
    if (what == QLatin1String("hash") && args.size() == 3)
        return hash(folder);
    if (what == QLatin1String("listing") && args.size() == 3)
        return listing(folder);
    if (what == QLatin1String("enter") && args.size() == 4)
        return enter(folder, args.at(3));
    std::fprintf(stderr, "usage: bench_gate make|hash|listing|enter FOLDER [DAYS|TARGET]\n");
    return 2;
}
