#pragma once

#include <QString>
#include <QWidget>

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

protected:
    // The client area's size, and its top-left corner on the desktop unless the window system
    // chooses it.
    void setDesign(const QString &caption, int widthTwips, int heightTwips);
    void
    setDesign(const QString &caption, int widthTwips, int heightTwips, int leftTwips, int topTwips);

    Shell &shell() const { return m_shell; }

    // Only the close box closes a screen this way; the shell unloads screens without it.
    void closeEvent(QCloseEvent *event) override;

private:
    Shell &m_shell;
    QString m_name;
};

} // namespace shell
