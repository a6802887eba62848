#include "Application.h"

#include "Controls.h"
#include "Shell.h"
#include "platform/Platform.h"
#include "store/DiaryLock.h"
#include "store/Files.h"
#include "store/Leftovers.h"
#include "store/ProgramFolder.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QResource>
#include <QToolTip>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <utility>

namespace shell {

namespace {

// Far above what an entry of ours holds (about four hundred bytes); a larger file is not ours.
constexpr qint64 maxDesktopEntrySize = 8192;

// The classic light colours the screens were designed on. The layouts fix most backgrounds
// (white, light grey, light yellow), so a dark desktop theme would leave light text on them.
QPalette classicPalette()
{
    const QList<std::pair<QPalette::ColorRole, QColor>> colours = {
        {QPalette::Window, white},
        {QPalette::WindowText, black},
        {QPalette::Base, white},
        {QPalette::AlternateBase, QColor(0xf7, 0xf7, 0xf7)},
        {QPalette::Text, black},
        {QPalette::PlaceholderText, QColor(0x6d, 0x6d, 0x6d)},
        {QPalette::Button, QColor(0xef, 0xef, 0xef)},
        {QPalette::ButtonText, black},
        {QPalette::BrightText, white},
        {QPalette::Light, white},
        {QPalette::Midlight, QColor(0xca, 0xca, 0xca)},
        {QPalette::Mid, QColor(0xb8, 0xb8, 0xb8)},
        {QPalette::Dark, QColor(0x9f, 0x9f, 0x9f)},
        {QPalette::Shadow, QColor(0x76, 0x76, 0x76)},
        {QPalette::Highlight, QColor(0x30, 0x8c, 0xc6)},
        {QPalette::HighlightedText, white},
        {QPalette::Link, QColor(0x00, 0x00, 0xff)},
        {QPalette::LinkVisited, QColor(0xff, 0x00, 0xff)},
        {QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc)},
        {QPalette::ToolTipText, black},
    };
    QPalette palette;
    for (const auto &[role, colour] : colours)
        palette.setColor(role, colour);
    // Disabled text stays readable on the reader's light yellow hint (about 5 : 1).
    const QColor disabledText(0x6d, 0x6d, 0x6d);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    return palette;
}

// Parses the program off the front of a command line as the desktop entry format quotes it.
// Sets rest to what follows it; empty when the line names no program.
QString takeProgram(const QString &commandLine, QString &rest)
{
    QString program;
    qsizetype at = 0;
    const qsizetype size = commandLine.size();
    if (commandLine.startsWith(u'"')) {
        for (at = 1; at < size; ++at) {
            const QChar c = commandLine.at(at);
            if (c == u'\\' && at + 1 < size
                && QStringView(u"\"`$\\").contains(commandLine.at(at + 1))) {
                program += commandLine.at(++at);
            } else if (c == u'"') {
                ++at;
                break;
            } else {
                program += c;
            }
        }
    } else {
        while (at < size && commandLine.at(at) != u' ' && commandLine.at(at) != u'\t')
            program += commandLine.at(at++);
    }
    rest = commandLine.mid(at);
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString quotedProgram(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        if (QStringView(u"\"`$\\").contains(c))
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted.replace(QStringLiteral("%"), QStringLiteral("%%")) + u'"';
}

// The escapes every value of a desktop entry may hold.
QString unescapeValue(const QString &value)
{
    QString plain;
    for (qsizetype at = 0; at < value.size(); ++at) {
        const QChar c = value.at(at);
        if (c != u'\\' || at + 1 == value.size()) {
            plain += c;
            continue;
        }
        switch (value.at(++at).unicode()) {
        case 's':
            plain += u' ';
            break;
        case 'n':
            plain += u'\n';
            break;
        case 't':
            plain += u'\t';
            break;
        case 'r':
            plain += u'\r';
            break;
        default:
            plain += value.at(at);
            break;
        }
    }
    return plain;
}

QString escapeValue(const QString &plain)
{
    QString value;
    for (const QChar c : plain) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
            break;
        }
    }
    return value;
}

bool sameFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// Waits for the screen's first frame, then hands the work to the event loop, so the frame is on
// the desktop before the work starts.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *screen, std::function<void()> work)
        : QObject(screen)
        , m_work(std::move(work))
    {
        screen->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(qApp, std::move(m_work), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

} // namespace

void prepareApplication(QApplication &app)
{
    // Without its folder the program would look for the diary and the settings elsewhere, at
    // the root of the disk: it does not start.
    if (platform::AppPath().isEmpty()) {
        platform::MsgBox(QStringLiteral("Не удалось узнать, в какой папке лежит программа, а "
                                        "ежедневник и настройки хранятся в этой папке. Программа "
                                        "не запущена."),
                         platform::MsgIcon::Critical);
        // Nothing has been read or written yet, and nothing is to be cleaned up.
        std::_Exit(1);
    }
    app.setQuitOnLastWindowClosed(false);
    store::DiaryLock::setWaitHook(&Shell::keepDrawing);
    app.setApplicationName(QStringLiteral("Lumidary"));
    installFontSubstitutes();
    const QPalette palette = classicPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
}

void setWindowIconAfterFirstFrame(QWidget *firstScreen)
{
    const auto setIcon = [] {
        // The icon's pixels, red, green, blue and alpha bytes row after row: an image reader
        // would look through the image plugins, load some of them and inflate a PNG first.
        constexpr int side = 64;
        const QByteArray pixels
            = QResource(QStringLiteral(":/resources/lumidary.rgba")).uncompressedData();
        if (pixels.size() != side * side * 4)
            return;
        const QImage icon(reinterpret_cast<const uchar *>(pixels.constData()),
                          side,
                          side,
                          side * 4,
                          QImage::Format_RGBA8888);
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    };
    // The icon is the window manager's to draw, not the screen's: the first frame need not wait
    // for it, and a window already shown takes it up when the application's icon changes.
    if (firstScreen)
        new FirstFrameWatch(firstScreen, setIcon);
    else
        setIcon();
}

void refreshDesktopEntryAfterFirstFrame(QWidget *firstScreen)
{
    if (!firstScreen)
        return;
    new FirstFrameWatch(firstScreen, [] {
        const QString folder = platform::AppPath();
        store::sweepLeftovers(folder);
        // An entry is text: a folder whose name is not cannot be written into one.
        const QString program = QCoreApplication::applicationFilePath();
        if (folder == store::programFolderName() && QFileInfo(program).path() == folder)
            refreshDesktopEntry(folder, program);
    });
}

QByteArray desktopEntryPointedAt(const QByteArray &entry, const QString &programFile)
{
    QList<QByteArray> lines = entry.split('\n');
    // Where each key of the main group stands, and its value without escapes.
    struct Key
    {
        qsizetype line = -1;
        QString value;
    };
    Key exec, tryExec, icon;
    bool mainGroup = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.startsWith(u'[')) {
            mainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!mainGroup || equals < 0)
            continue;
        const QString name = line.left(equals).trimmed();
        Key *key = name == QLatin1String("Exec")      ? &exec
                   : name == QLatin1String("TryExec") ? &tryExec
                   : name == QLatin1String("Icon")    ? &icon
                                                      : nullptr;
        if (key && key->line < 0)
            *key = {i, unescapeValue(line.mid(equals + 1).trimmed())};
    }
    if (exec.line < 0)
        return {};
    QString rest;
    const QString oldProgram = takeProgram(exec.value, rest);
    // A bare name is looked up on the search path; only a program file named by its path moves,
    // and only this program's: an entry that starts another program is not ours to change.
    const QFileInfo old(oldProgram);
    if (!old.isAbsolute() || old.fileName() != QLatin1String("lumidary")
        || sameFile(oldProgram, programFile))
        return {};

    const auto keyLine = [](const char *name, const QString &plain) {
        return QByteArray(name) + '=' + escapeValue(plain).toUtf8();
    };
    const bool crLf = lines.at(exec.line).endsWith('\r');
    const auto replace
        = [&](qsizetype line, QByteArray text) { lines[line] = crLf ? text + '\r' : text; };
    replace(exec.line, keyLine("Exec", quotedProgram(programFile) + rest));
    if (tryExec.line >= 0)
        replace(tryExec.line, keyLine("TryExec", programFile));
    const QFileInfo oldIcon(icon.value);
    const QString oldFolder = QFileInfo(oldProgram).absolutePath();
    if (icon.line >= 0 && oldIcon.isAbsolute() && oldIcon.absolutePath() == oldFolder)
        replace(icon.line,
                keyLine("Icon", QFileInfo(programFile).absolutePath() + u'/' + oldIcon.fileName()));
    return lines.join('\n');
}

bool refreshDesktopEntry(const QString &folder, const QString &programFile)
{
    // Only the entry that stands in the program's own folder: a link there may lead to another
    // program's entry, and the writer would replace what it leads to.
    if (QFileInfo(programFile).absolutePath() != QFileInfo(folder).absoluteFilePath())
        return false;
    const QString path = folder + QStringLiteral("/lumidary.desktop");
    const store::ReadResult read = store::readOwnFile(path, maxDesktopEntrySize);
    if (!read.ok)
        return false;
    const QByteArray rewritten = desktopEntryPointedAt(read.bytes, programFile);
    // Looked at once more right before the write, as the writer follows a link put there since.
    if (rewritten.isEmpty() || !store::readOwnFile(path, maxDesktopEntrySize).ok)
        return false;
    // A folder the user may not write keeps its entry; the program itself runs on regardless.
    return store::writeFile(path, rewritten).ok;
}

} // namespace shell
