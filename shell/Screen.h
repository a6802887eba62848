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

protected:
    // The client area's size, and its top-left corner on the desktop unless the window system
    // chooses it.
    void setDesign(const QString &caption, int widthTwips, int heightTwips);
    void
    setDesign(const QString &caption, int widthTwips, int heightTwips, int leftTwips, int topTwips);

    Shell &shell() const { return m_shell; }
    // Shows the next screen and then closes this one, the way every screen leaves; returns the
    // next screen, so the caller can hand it values.
    Screen *goTo(const QString &next);

    // Work of the load that can wait until the screen has been drawn once, so that the window
    // appears without waiting for it; finishLoad() runs it sooner when a handler needs it.
    void afterFirstFrame(std::function<void()> work);
    void paintEvent(QPaintEvent *event) override;

    // Only the close box closes a screen this way; the shell unloads screens without it.
    void closeEvent(QCloseEvent *event) override;

private:
    Shell &m_shell;
    QString m_name;
    std::function<void()> m_afterFirstFrame;
    bool m_finishQueued = false;
};

} // namespace shell
