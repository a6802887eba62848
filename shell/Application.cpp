#include "Application.h"

#include "Controls.h"
#include "Memory.h"
#include "Shell.h"
#include "platform/Platform.h"
#include "store/DesktopEntry.h"
#include "store/DiaryLock.h"
#include "store/Leftovers.h"
#include "store/ProgramFolder.h"
#include "store/Versions.h"
#include "store/Worker.h"
#include "wording/Messages.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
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

// Waits for the screen's first frame, then hands the work to the event loop, one step after the
// other, so the frame is on the desktop before the work starts.
class FirstFrameWatch : public QObject
{
public:
    FirstFrameWatch(QWidget *screen, QList<std::function<void()>> work)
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
            for (std::function<void()> &step : m_work)
                QMetaObject::invokeMethod(qApp, std::move(step), Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    QList<std::function<void()>> m_work;
};

// The faces the program's folder carries, in a folder of their own beside the program file.
QStringList folderFaces()
{
    const QString programFolder = platform::AppPath();
    if (programFolder.isEmpty())
        return {};
    const QDir fonts(programFolder + QStringLiteral("/fonts"));
    QStringList faces;
    for (const QString &name :
         fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files | QDir::Readable, QDir::Name))
        faces.append(fonts.filePath(name));
    return faces;
}

// Holds back the first paint of any widget until the folder's faces are in the font database.
class FirstPaintHold : public QObject
{
public:
    explicit FirstPaintHold(QFuture<QStringList> added)
        : m_added(std::move(added))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            qApp->removeEventFilter(this);
            m_added.waitForFinished();
        }
        return false;
    }

private:
    QFuture<QStringList> m_added;
};

} // namespace

FontListReading::FontListReading()
{
    const QStringList faces = folderFaces();
    m_families = store::startReading<QStringList>([faces] {
        QStringList families = QFontDatabase::families();
        // After the list: a face of the folder then takes the place of the system's face of the
        // same family and style, so the screens look the same on every desktop.
        for (const QString &face : faces)
            QFontDatabase::addApplicationFont(face);
        return families;
    });
    if (!faces.isEmpty())
        m_firstPaintHold = std::make_unique<FirstPaintHold>(m_families);
}

FontListReading::~FontListReading()
{
    m_families.waitForFinished();
}

void prepareApplication(QApplication &app)
{
    // Without its folder the program would look for the diary and the settings elsewhere, at
    // the root of the disk: it does not start.
    if (platform::AppPath().isEmpty()) {
        platform::MsgBox(wording::programFolderUnknownText(), platform::MsgIcon::Critical);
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

void startApplication()
{
    prepareMemory();
#ifndef Q_OS_WIN
    // The screens keep their own colours and fonts on any desktop; what a desktop's theme would
    // still change is the message boxes' look and order, and GTK's theme takes longer to load
    // than the main menu takes to draw. A theme named in QT_QPA_PLATFORMTHEME is still loaded.
    QApplication::setDesktopSettingsAware(false);
#endif
}

void afterFirstFrame(QWidget *firstScreen, const QList<std::function<void()>> &work)
{
    if (firstScreen) {
        new FirstFrameWatch(firstScreen, work);
        return;
    }
    for (const std::function<void()> &step : work)
        step();
}

// The icon is the window manager's to draw, not the screen's: the first frame need not wait for
// it, and a window already shown takes it up when the application's icon changes.
void setProgramIcon()
{
    // The icon's pixels, red, green, blue and alpha bytes row after row: an image reader would
    // look through the image plugins, load some of them and inflate a PNG first.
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
}

void setWindowIconAfterFirstFrame(QWidget *firstScreen)
{
    afterFirstFrame(firstScreen, {setProgramIcon});
}

void sweepLeftovers()
{
    store::sweepLeftovers(platform::AppPath());
}

void removeOldVersions()
{
    // On the pool, so that a diary of many slots costs the first screen nothing. Cut short when
    // the program ends, it leaves some slot for the next start to remove.
    store::startReadingTask([appPath = platform::AppPath()] {
        store::removeOldVersions(
            store::DiaryFolders(appPath), store::versionDay(), store::versionDays(appPath));
    });
}

void pointDesktopEntryHere()
{
    const QString folder = platform::AppPath();
    // An entry is text: a folder whose name is not cannot be written into one.
    const QString program = QCoreApplication::applicationFilePath();
    if (folder == store::programFolderName() && QFileInfo(program).path() == folder)
        store::refreshDesktopEntry(folder, program);
}

} // namespace shell
