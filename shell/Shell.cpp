#include "Shell.h"

#include "Screen.h"
#include "platform/Platform.h"
#include "wording/Messages.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

#include <utility>

namespace shell {

namespace {

// The pointer's buttons and the keys while a save waits for the lock: dropped, as act() drops
// the presses. The system holds the close box back with them (ExcludeUserInputEvents), so the
// wait takes every event and leaves these out itself.
class InputDropped : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

void Shell::add(const QString &name, Factory factory)
{
    m_factories.insert(name, std::move(factory));
}

Screen *Shell::Load(const QString &name)
{
    if (m_ended)
        return nullptr;
    if (Screen *loaded = screen(name))
        return loaded;
    const auto factory = m_factories.constFind(name);
    Q_ASSERT_X(factory != m_factories.cend(), "Shell::Load", qPrintable(name));
    if (factory == m_factories.cend())
        return nullptr;
    Screen *created = (*factory)(*this);
    // Registered before its Load handler runs, so screens that handler loads and closes again
    // never leave the program without a loaded screen.
    m_loaded.insert(name, created);
    created->Form_Load();
    // Form_Load() may have ended the program, and End() has then already unloaded this screen.
    if (m_ended)
        return nullptr;
    return created;
}

Screen *Shell::Prepare(const QString &name)
{
    if (m_ended || screen(name))
        return screen(name);
    m_unseen = name;
    m_unseenFailure.clear();
    return Load(name);
}

Screen *Shell::Show(const QString &name)
{
    if (name == m_unseen) {
        m_unseen.clear();
        if (!m_unseenFailure.isEmpty()) {
            Fail(std::exchange(m_unseenFailure, QString()));
            return nullptr;
        }
    }
    Screen *shown = Load(name);
    if (!shown || !m_loaded.contains(name))
        return shown;
    const bool wasVisible = shown->isVisible();
    shown->show();
    if (!wasVisible)
        shown->repaintOnceShown();
    shown->raise();
    shown->activateWindow();
    return shown;
}

void Shell::Close(const QString &name)
{
    if (name == m_unseen) {
        m_unseen.clear();
        m_unseenFailure.clear();
    }
    const QPointer<Screen> closing = m_loaded.take(name);
    if (!closing)
        return;
    unload(closing);
    if (m_loaded.isEmpty())
        End();
}

void Shell::End()
{
    if (m_ended)
        return;
    m_ended = true;
    // The table is emptied before the unloading, so screen() already finds none of them.
    const auto loaded = m_loaded;
    m_loaded.clear();
    for (const QPointer<Screen> &screen : loaded) {
        if (screen)
            unload(screen);
    }
    platform::hooks().quit();
}

void Shell::Fail(const QString &message)
{
    if (m_ended)
        return;
    if (!m_unseen.isEmpty()) {
        if (m_unseenFailure.isEmpty())
            m_unseenFailure = message;
        return;
    }
    // Often from work no action started (a load's, after its first frame): nothing starts under
    // the report either, since the program ends after it.
    const QScopedValueRollback<bool> acting(m_acting, true);
    platform::MsgBox(message, platform::MsgIcon::Critical);
    End();
}

void Shell::act(const std::function<void()> &action)
{
    if (m_acting || m_ended)
        return;
    {
        const QScopedValueRollback<bool> acting(m_acting, true);
        action();
    }
    if (std::exchange(m_closeHeld, false))
        closeBox(std::exchange(m_closeHeldBy, nullptr));
}

void Shell::closeBox(Screen *screen)
{
    // A close box while its own question is open is that same close.
    if (m_ended || m_closing)
        return;
    if (m_acting) {
        m_closeHeld = true;
        m_closeHeldBy = screen;
        return;
    }
    const QScopedValueRollback<bool> closing(m_closing, true);
    act([this, screen = QPointer<Screen>(screen)] {
        // A save the close waited for may have taken the screen away with its text written.
        const bool loaded = screen && this->screen(screen->screenName()) == screen;
        if (loaded && screen->hasUnsavedText() && !platform::Ask(wording::closeUnsavedQuestion()))
            return;
        if (loaded)
            screen->leaveUnsaved();
        End();
    });
}

void Shell::keepDrawing()
{
    // A save on another thread has no windows to draw; it only waits.
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || application->thread() != QThread::currentThread())
        return;
    InputDropped dropped;
    application->installEventFilter(&dropped);
    QCoreApplication::processEvents();
    application->removeEventFilter(&dropped);
}

Screen *Shell::screen(const QString &name) const
{
    return m_loaded.value(name);
}

QStringList Shell::loadedScreens() const
{
    QStringList names = m_loaded.keys();
    names.sort();
    return names;
}

void Shell::unload(Screen *screen)
{
    screen->hide();
    screen->deleteLater();
}

} // namespace shell
