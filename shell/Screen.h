#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace shell {

class Shell;

// A fixed-size tool window with a white background; sizes and positions are given in twips.
class Screen : public QWidget
{
    Q_OBJECT

public:
    Screen(Shell &shell, const QString &name);

    const QString &screenName() const { return m_name; }

    // Runs once per load, after the controls took their design values.
    virtual void Form_Load() {}

    // Runs at once what the load left for after the first frame, if it has not run yet. False
    // when the screen is no longer loaded afterwards (the work failed and ended the program).
    bool finishLoad();
    // For a screen loaded unseen: makes its window on the window system, still unmapped, and
    // draws its first frame once where no one sees it, so that showing it later is left with
    // the map and a frame that only repeats what is already laid out and rasterised.
    void prepareShowing();
    // What a screen prepared so shows came in while it is still unseen (the reader's names): its
    // first frame is drawn unseen again, so that showing it lays out and rasterises nothing new.
    void redrawUnseen();
    // Right after show(): the window is drawn in one frame, not once for its expose and again
    // for the repaints show() queued.
    void repaintOnceShown();

    // A text box holds text the user typed that no save has written: the close box asks before
    // it ends the program.
    virtual bool hasUnsavedText() const { return false; }
    // The close box ends the program and the user chose to lose what the screen holds.
    virtual void leaveUnsaved() {}

    // Runs an action of this screen through the shell's one entry (Shell::act()), after what the
    // load left for after the first frame; dropped once the screen is closed.
    void act(const std::function<void()> &action);

protected:
    // The client area's size, and its top-left corner on the desktop unless the window system
    // chooses it.
    void setDesign(const QString &caption, int widthTwips, int heightTwips);
    void
    setDesign(const QString &caption, int widthTwips, int heightTwips, int leftTwips, int topTwips);

    // The control that has the focus when the screen opens. Without one the screen itself has it,
    // so that no menu label looks chosen and the first Tab or Down goes to the top label.
    void setStartFocus(QWidget *control = nullptr);

    Shell &shell() const { return m_shell; }
    // Runs action through the shell's one entry once this screen is drawn and no other action
    // is under way, trying again a moment later while one is; dropped once the screen is gone or
    // the program ended.
    void actWhenIdle(std::function<void()> action, int delay = 0);
    // Shows the next screen and then closes this one, the way every screen leaves; returns the
    // next screen, so the caller can hand it values.
    Screen *goTo(const QString &next);

    // Work of the load that can wait until the screen has been drawn once, so that the window
    // appears without waiting for it; finishLoad() runs it sooner when a handler needs it.
    void afterFirstFrame(std::function<void()> work);
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Only the close box closes a screen this way; the shell unloads screens without it.
    void closeEvent(QCloseEvent *event) override;

private:
    // Moves the window, frame and all, into the free area of its screen when its place would put
    // part of it off the screen; a window that fits keeps its place.
    void keepOnScreen();

    Shell &m_shell;
    QString m_name;
    std::function<void()> m_afterFirstFrame;
    bool m_finishQueued = false;
    bool m_framed = false;
    bool m_preparedUnseen = false;
};

} // namespace shell
