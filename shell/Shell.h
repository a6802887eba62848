#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace shell {

class Screen;

// The registry of screens: one instance per name, loaded on first show, gone when closed.
class Shell
{
public:
    using Factory = std::function<Screen *(Shell &)>;

    void add(const QString &name, Factory factory);

    // Loads the screen when it is not loaded (design values, then its Load handler), then makes
    // it visible and brings it to the front. Returns nullptr once the program has ended.
    Screen *Show(const QString &name);
    // Loads the screen without making it visible.
    Screen *Load(const QString &name);
    // Unloads the screen. Its object lives on until control returns to the event loop, so a
    // handler that closes its own screen can run on to its end.
    void Close(const QString &name);
    // Stops the program: every screen is unloaded and no further handler is started.
    void End();
    // Reports a failure that leaves nothing sensible to go on with, then ends the program.
    void Fail(const QString &message);

    Screen *screen(const QString &name) const;
    QStringList loadedScreens() const;
    bool hasEnded() const { return m_ended; }

private:
    void unload(Screen *screen);

    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<Screen>> m_loaded;
    bool m_ended = false;
};

} // namespace shell
