#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace shell {

// Screen readers meet the screens as windows, the push labels as push buttons and a text box that
// takes no input as a static text, through Qt's own accessibility: AT-SPI on Linux, UI Automation
// on Windows; a password box tells them how long its text is, never a character of it. Installed
// once, however often it is called.
void installAccessibility();

} // namespace shell

namespace shell {

// Words of a window's that a screen reader speaks as a notification, with nothing drawn.
class Notice : public QObject
{
    Q_OBJECT

public:
    Notice(QWidget *window, const QString &name);

    void say(const QString &text);
    const QString &text() const { return m_text; }

signals:
    void said(const QString &text);

private:
    QString m_text;
};

} // namespace shell
