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
    // Loads the screen unseen, ahead of a Show() that may never come. Until it is shown or
    // closed, a failure reported meanwhile waits: Show() reports it (and the program ends), and
    // closing the screen unseen drops it, so a screen the user never reached says nothing.
    Screen *Prepare(const QString &name);
    // Unloads the screen. Its object lives on until control returns to the event loop, so a
    // handler that closes its own screen can run on to its end.
    void Close(const QString &name);
    // Stops the program: every screen is unloaded and no further handler is started.
    void End();
    // Reports a failure that leaves nothing sensible to go on with, then ends the program.
    void Fail(const QString &message);

    // Every action of a screen starts here, whatever brings it: a click, a key, a screen
    // reader's press, a queued call. While one runs (a save, its wait for the diary's lock, a
    // message box or the find box it opened), another that arrives is dropped: their nested
    // event loops let presses and queued calls through, which are no user input.
    void act(const std::function<void()> &action);
    // The close box of a screen: the program ends, asking first while the screen holds text no
    // save has written. During an action it is kept until the action is over.
    void closeBox(Screen *screen);
    // What a save does while another copy holds the diary's lock: the windows are drawn, the
    // clock goes on and the close box is seen (and kept); clicks and keys meanwhile are dropped,
    // and act() drops presses and queued calls.
    static void keepDrawing();

    Screen *screen(const QString &name) const;
    QStringList loadedScreens() const;
    bool hasEnded() const { return m_ended; }

private:
    void unload(Screen *screen);

    QHash<QString, Factory> m_factories;
    QHash<QString, QPointer<Screen>> m_loaded;
    bool m_ended = false;
    bool m_acting = false;
    bool m_closing = false;
    bool m_closeHeld = false;
    QPointer<Screen> m_closeHeldBy;
    QString m_unseen;
    QString m_unseenFailure;
};

} // namespace shell
