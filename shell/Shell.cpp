/*
 * Keeps the loaded screens by name and ends the program when the last one is closed, so the next
 * screen must be shown before the current one closes. Show() goes through Load(), which builds a
 * screen not yet loaded with its registered factory. Once m_ended is set, nothing more is loaded.
 */
#include "Shell.h"

#include "Screen.h"
#include "platform/Platform.h"

namespace shell {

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

Screen *Shell::Show(const QString &name)
{
    Screen *shown = Load(name);
    // The Load handler may have closed this very screen, as goTo() does; it is then returned but
    // not shown.
    if (!shown || !m_loaded.contains(name))
        return shown;
    shown->show();
    shown->raise();
    shown->activateWindow();
    return shown;
}

void Shell::Close(const QString &name)
{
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
    platform::MsgBox(message, platform::MsgIcon::Critical);
    End();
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
