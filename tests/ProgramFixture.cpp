/*
 * Runs the program inside a test, on a temporary folder and with platform hooks replaced by
 * recorders that fill the fixture's lists and give its preset answers. The constructor sets this
 * up and the destructor takes it down; between them a test plants files, shows screens and sends
 * them mouse and key events. Screens read on the reading pool, so Show() and click() end in
 * settle(), which waits for the results and delivers them. Helpers that cannot do their part
 * report it through step().
 */
#include "ProgramFixture.h"

#include "screens/ScreenTable.h"
#include "shell/Application.h"
#include "shell/Controls.h"
#include "store/Password.h"
#include "store/Worker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QThreadPool>

namespace {

// The handler that was installed before; everything but the dropped warning goes on to it.
QtMessageHandler previous = nullptr;

// The offscreen platform cannot raise windows and says so on every show.
void dropRaiseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support raise()"))
        return;
    previous(type, context, message);
}

// False when ok is not, and then the running test has failed with the message. The benchmarks
// run no test that could fail, so there the step stops the program.
bool step(bool ok, const QString &failure)
{
    if (ok)
        return true;
    if (!QTest::currentTestFunction())
        qFatal("%s", qUtf8Printable(failure));
    // qFail() only records the failure and returns, so callers have to leave on false themselves.
    QTest::qFail(qUtf8Printable(failure), __FILE__, __LINE__);
    return false;
}

} // namespace

ProgramFixture::ProgramFixture()
{
    // Once for the process, however many fixtures are made: installing the handler twice would
    // make previous point at dropRaiseWarnings itself, which would then call itself without end.
    static const bool prepared = [] {
        previous = qInstallMessageHandler(dropRaiseWarnings);
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
            shell::prepareApplication(*app);
        return true;
    }();
    Q_UNUSED(prepared)
    // Going on without the folder would point the program at the real hooks and folder.
    if (!m_dir.isValid())
        qFatal("no temporary folder: %s", qUtf8Printable(m_dir.errorString()));
    QDir(m_dir.path()).mkpath(QStringLiteral("date/notes/archive"));
    // The hooks capture this fixture, so they must not outlive it; the destructor resets them.
    platform::Hooks &hooks = platform::hooks();
    hooks.appPath = m_dir.path();
    hooks.messageBox = [this](const QString &text, platform::MsgIcon icon, const QString &title) {
        messages.append({text, icon, title});
    };
    hooks.question = [this](const QString &text, const QString &title) {
        questions.append({text, title});
        return answer;
    };
    hooks.offer = [this](const QString &text, const QString &title) {
        offers.append({text, title});
        return offerAnswer;
    };
    hooks.openUrl = [this](const QUrl &url) { opened.append(url); };
    hooks.dateText = [this] { return date; };
    hooks.timeText = [this] { return time; };
    hooks.quit = [this] { ++quits; };
    screens::registerScreens(shell);
}

ProgramFixture::~ProgramFixture()
{
    // The order matters: the screens end and are deleted while the hooks still stand, and the
    // folder goes last, as a member destroyed after this body.
    shell.End();
    flushClosedScreens();
    // Drafts handed over at the end are written before the folder goes.
    store::waitForWriting(10000);
    platform::resetHooks();
}

void ProgramFixture::writeFile(const QString &relative, const QByteArray &bytes) const
{
    QFile file(path(relative));
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    step(written, QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
}

void ProgramFixture::allowPassword(const QString &password) const
{
    // Kept across fixtures, so a password is hashed once per run; a failed hash stays empty and is
    // tried again.
    static QHash<QString, QByteArray> hashes;
    QByteArray &hash = hashes[password];
    if (hash.isEmpty())
        hash = store::hashPassword(password);
    if (!step(!hash.isEmpty(), QStringLiteral("cannot hash a password")))
        return;
    writeFile(QStringLiteral("lumidary.ini"),
              "[web]\nurl=https://www.example.com/lumidary/\n\n[password]\nhash=\"" + hash
                  + "\"\n");
}

QByteArray ProgramFixture::readFile(const QString &relative) const
{
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool ProgramFixture::fileExists(const QString &relative) const
{
    return QFile::exists(path(relative));
}

QByteArray ProgramFixture::snapshot() const
{
    QStringList entries;
    QDirIterator it(m_dir.path(),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // The iterator promises no order; sorted, two snapshots of an unchanged folder are equal byte
    // for byte.
    entries.sort();
    QByteArray all;
    for (const QString &entry : std::as_const(entries)) {
        // The name goes in even where no bytes follow, so a new empty folder or a renamed file
        // shows too.
        all += entry.toUtf8() + '\n';
        // Only regular files are read: a pipe planted by a test would never answer.
        QFile file(entry);
        if (QFileInfo(entry).isFile() && file.open(QIODevice::ReadOnly))
            all += file.readAll() + '\n';
    }
    return all;
}

QWidget *ProgramFixture::Show(const QString &screen)
{
    QWidget *shown = shell.Show(screen);
    settle();
    return shown;
}

void ProgramFixture::settle()
{
    for (const QString &name : shell.loadedScreens()) {
        if (shell::Screen *loaded = shell.screen(name))
            loaded->finishLoad();
    }
    // The listings and counts the screens started, and what they started once those came in.
    for (int round = 0; round < 10 && !shell.hasEnded(); ++round) {
        // Delivered results may start further reading, so a round waits, delivers and looks again:
        // a listing that starts a count takes two rounds. A pool still busy after 30 seconds ends
        // the wait without failing the test.
        if (!store::readingPool().waitForDone(30000))
            break;
        QCoreApplication::sendPostedEvents();
        if (store::readingPool().activeThreadCount() == 0)
            break;
    }
}

QWidget *ProgramFixture::screen(const QString &name) const
{
    return shell.screen(name);
}

void ProgramFixture::flushClosedScreens()
{
    // Deletions asked for with deleteLater() wait for this event, and a plain sendPostedEvents()
    // may hold it back, so it is asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ProgramFixture::checkNoScreenLeft()
{
    flushClosedScreens();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

QLabel *ProgramFixture::item(const QString &screen, int index) const
{
    QWidget *s = shell.screen(screen);
    // Items are found by object name: index 3 is "Label1(3)". Null when there is no such screen or
    // label.
    return s ? s->findChild<QLabel *>(QStringLiteral("Label1(%1)").arg(index)) : nullptr;
}

void ProgramFixture::click(const QString &screen, int index)
{
    QLabel *label = item(screen, index);
    if (!step(label, QStringLiteral("no item %1 on %2").arg(index).arg(screen)))
        return;
    QTest::mouseClick(label, Qt::LeftButton);
    settle();
}

void ProgramFixture::hover(const QString &screen, int index)
{
    QLabel *label = item(screen, index);
    if (!step(label, QStringLiteral("no item %1 on %2").arg(index).arg(screen)))
        return;
    moveOver(label);
}

void ProgramFixture::moveOver(QWidget *widget, QPoint pos)
{
    // isNull() holds for (0, 0), so that point too means the centre.
    if (pos.isNull())
        pos = widget->rect().center();
    // Delivered straight to the control: the offscreen platform's cursor does not track moves.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(pos),
                     QPointF(widget->mapToGlobal(pos)),
                     Qt::NoButton,
                     Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

void ProgramFixture::doubleClick(QWidget *widget, QPoint pos)
{
    // Follows the order of a real double click: a whole click, the double-click event in place of
    // the second press, and the release that ends it.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

void ProgramFixture::typeInto(QWidget *box, const QString &text)
{
    // Going by code points keeps a character beyond 16 bits whole: U+1F600 is one key press whose
    // text holds two QChars. The text carries the character; the key code only marks Return.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint cp : codePoints) {
        const bool lineBreak = cp == '\n';
        const int key = lineBreak ? int(Qt::Key_Return) : int(Qt::Key_unknown);
        const QString keyText = lineBreak
                                    ? QStringLiteral("\r")
                                    : QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, keyText);
        QApplication::sendEvent(box, &release);
    }
}

bool ProgramFixture::selectDayFile(int row)
{
    auto *list
        = control<QAbstractItemView>(screen(QStringLiteral("readnote")), QStringLiteral("File1"));
    if (!step(list && row < list->model()->rowCount(),
              QStringLiteral("no row %1 in the reader's list").arg(row)))
        return false;
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // The click goes to the viewport, whose coordinates visualRect() uses.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    // The day is read on the reading pool; a slow machine (Wine) may take longer than the
    // reader waits before it lets the text come later.
    (void)QTest::qWaitFor([] { return store::readingPool().activeThreadCount() == 0; }, 5000);
    // The finished reading's result waits as a posted event; it is delivered here so that the
    // reader has it on return.
    QCoreApplication::sendPostedEvents();
    return true;
}

void ProgramFixture::openEditorFromReader(int row)
{
    if (!selectDayFile(row))
        return;
    auto *icon = control<QWidget>(screen(QStringLiteral("readnote")), QStringLiteral("Picture1"));
    if (!step(icon, QStringLiteral("no edit icon in the reader")))
        return;
    QTest::mouseClick(icon, Qt::LeftButton);
}
