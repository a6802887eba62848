#pragma once

#include "platform/Platform.h"
#include "shell/Screen.h"
#include "shell/Shell.h"
#include "store/Files.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

class QLabel;

// A screen's control by its given name, as a test looks at it; the screens themselves reach each
// other only through their typed functions.
template<class T>
T *control(QWidget *screen, const QString &name)
{
    return screen ? screen->findChild<T *>(name) : nullptr;
}

// A failure as the store reports it, for comparing the words the user reads.
inline store::Failure
failureOf(const QString &path, store::Failure::Kind kind, const QString &unencodable = {})
{
    store::Failure failure = store::failureAt(path, kind);
    failure.unencodable = unencodable;
    return failure;
}

// A whole program pointed at a temporary program folder (with an empty date/notes/archive), a
// fixed clock, and recorders of message boxes, opened pages and program ends.
// A step that cannot be taken (a file not written, an item or a row not there) fails the running
// test and is left out; only a missing temporary folder stops the program, since the program
// would then use the real one.
class ProgramFixture
{
public:
    struct Message
    {
        QString text;
        platform::MsgIcon icon;
        QString title;
    };
    struct Question
    {
        QString text;
        QString title;
    };

    ProgramFixture();
    ~ProgramFixture();

    bool isValid() const { return m_dir.isValid(); }
    QString errorString() const { return m_dir.errorString(); }

    QString appPath() const { return m_dir.path(); }
    QString archive() const { return m_dir.path() + QStringLiteral("/date/notes/archive"); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void writeFile(const QString &relative, const QByteArray &bytes) const;
    // Settings that let the password in (its hash is made once per password and test program),
    // with a web page address.
    void allowPassword(const QString &password) const;
    QByteArray readFile(const QString &relative) const;
    bool fileExists(const QString &relative) const;
    // Names and bytes of every file below the program folder, to show that nothing was written.
    QByteArray snapshot() const;

    // Show() and click() also run what the screens left for after their first frame, as the
    // event loop soon would, and wait for the listings they started; shell.Show() leaves both
    // pending.
    QWidget *Show(const QString &screen);
    void settle();
    QWidget *screen(const QString &name) const;
    QStringList loaded() const { return shell.loadedScreens(); }
    // Runs the deletions that closed screens left for the event loop.
    static void flushClosedScreens();
    // What every test's cleanup() checks: no screen is left loaded once the deletions have run.
    static void checkNoScreenLeft();

    QLabel *item(const QString &screen, int index) const;
    void click(const QString &screen, int index);
    void hover(const QString &screen, int index);
    // The pointer moving over a control (its centre unless pos is given).
    static void moveOver(QWidget *widget, QPoint pos = QPoint());
    // A double-click as a widget receives one: press, release, the second press as a
    // double-click, release. QTest's mouseDClick() sends the double-click alone.
    static void doubleClick(QWidget *widget, QPoint pos = QPoint());
    // Typed as a keyboard delivers it, one key a code point and Return for a line break; QTest's
    // key clicks speak only ASCII.
    static void typeInto(QWidget *box, const QString &text);

    // In the reader: a click on the row of the file list, and then on the edit icon.
    bool selectDayFile(int row);
    void openEditorFromReader(int row);

    shell::Shell shell;
    QList<Message> messages;
    QList<Question> questions;
    bool answer = false;    // what every question is answered
    QList<Question> offers; // the questions whether to put a draft back
    bool offerAnswer = true;
    QList<QUrl> opened;
    int quits = 0;
    QString date = QStringLiteral("02.04.2012");
    QString time = QStringLiteral("12:30:00");

private:
    QTemporaryDir m_dir;
};
