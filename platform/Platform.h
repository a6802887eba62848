#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

// Stand-ins for the few calls of the system the screens rely on. Every call goes through a
// replaceable hook, so a test can point the whole program at a temporary folder, a fixed clock
// and a recorder of message boxes, opened pages and program ends.
namespace platform {

enum class MsgIcon { None, Information, Critical };

struct Hooks
{
    std::function<void(const QString &text, MsgIcon icon, const QString &title)> messageBox;
    std::function<bool(const QString &text, const QString &title)> question;
    std::function<bool(const QString &text, const QString &title)> offer;
    std::function<std::optional<QString>(
        const QString &prompt, const QString &text, const QString &title)>
        findBox;
    std::function<void(const QUrl &url)> openUrl;
    std::function<QString()> dateText;
    std::function<QString()> timeText;
    std::function<void()> quit;
    QString appPath; // empty: the folder of the program file
};

Hooks &hooks();
void resetHooks();

inline const QString &applicationTitle()
{
    static const QString title = QStringLiteral("Lumidary");
    return title;
}

// The folder that holds the program file, without a trailing separator; empty when the system
// does not say (never "/" in its place).
QString AppPath();

// The current date in the system's short date format, and the time in its long time format.
QString DateText();
QString TimeText();

// A modal box with one OK button; an empty title means the application title.
void MsgBox(const QString &text, MsgIcon icon = MsgIcon::None, const QString &title = {});

// The boxes the default hooks show, built and not yet shown.
std::unique_ptr<QMessageBox> messageBoxFor(const QString &text, MsgIcon icon, const QString &title);
std::unique_ptr<QMessageBox>
questionBoxFor(const QString &text, const QString &title, bool yesByDefault = false);

// A modal question with the buttons "Да" and "Нет". Only "Да" answers true: the default button,
// Enter and Escape answer "Нет", so a hasty key never does what the question warns of.
bool Ask(const QString &text, const QString &title = {});
// The same question where keeping is the safe answer: "Да", the default button, Enter and Escape
// answer true, only "Нет" false.
bool Offer(const QString &text, const QString &title = {});

// A modal box asking for a text to find, with the buttons "Найти" (Enter) and "Отмена" (Escape);
// its line holds text, selected. Only "Найти" gives a text back.
std::optional<QString>
FindBox(const QString &prompt, const QString &text, const QString &title = {});

using HWND = void *;
HWND GetDesktopWindow();

// Hands the author's web page to the desktop. Only the "Open" verb on an http or https address is
// honoured, spaces, "|" and "{}" in it percent-encoded; any other address is refused with a
// message that says why and names the settings file, and an empty one does nothing. Whether the
// desktop then opens the page is never looked at.
void ShellExecuteA(HWND owner,
                   const char *operation,
                   const QString &file,
                   const char *parameters,
                   const char *directory,
                   int showCommand);

// The local time now.
struct tm localNow();
// Hands the address to the desktop: on Windows the shell's "open" verb, owned by the desktop
// window.
void shellOpen(const QUrl &url);

#ifdef Q_OS_WIN
// The user's short date and long time formats (GetDateFormatEx, GetTimeFormatEx), or those of
// a named locale such as "ru-RU".
QString formatSystemDate(const struct tm &time, const QString &locale = {});
QString formatSystemTime(const struct tm &time, const QString &locale = {});
#else
// The C library's date and time formats of the present locale (LC_TIME's D_FMT and T_FMT).
QString formatSystemDate(const struct tm &time);
QString formatSystemTime(const struct tm &time);
#endif

} // namespace platform
