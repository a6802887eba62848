/*
 * Turns a struct tm into date and time text through the Windows locale functions, reads the local
 * clock and opens addresses with the shell. Both formatters take the same path: the tm becomes a
 * SYSTEMTIME, the locale name a wide string, and one shared helper supplies the buffer and makes
 * the QString. Nothing is kept between calls.
 */
#include "Platform.h"
#include "Platform_p.h"

#include <ctime>
#include <iterator>
#include <string>

#include <windows.h>

#include <shellapi.h>

namespace platform {

namespace {

SYSTEMTIME systemTime(const struct tm &time)
{
    SYSTEMTIME st = {};
    // struct tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes
    // 2024 and 1.
    st.wYear = WORD(time.tm_year + 1900);
    st.wMonth = WORD(time.tm_mon + 1);
    st.wDay = WORD(time.tm_mday);
    st.wHour = WORD(time.tm_hour);
    st.wMinute = WORD(time.tm_min);
    st.wSecond = WORD(time.tm_sec);
    // A round trip through a file time gives the day of the week that a format may name.
    FILETIME ft;
    if (SystemTimeToFileTime(&st, &ft))
        FileTimeToSystemTime(&ft, &st);
    return st;
}

const wchar_t *localeName(const std::wstring &name)
{
    // The result may point into name, so the caller's string must outlive its use; an empty name
    // picks the user's own locale.
    return name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str();
}

template<class Format>
QString formatted(Format format)
{
    wchar_t buffer[256];
    const int length = format(buffer, int(std::size(buffer)));
    // The length counts the terminating null: ten characters of text give 11, and 10 are kept.
    // Zero means failure and yields a null string.
    return length > 0 ? QString::fromWCharArray(buffer, length - 1) : QString();
}

} // namespace

QString formatSystemDate(const struct tm &time, const QString &locale)
{
    const SYSTEMTIME st = systemTime(time);
    const std::wstring name = locale.toStdWString();
    return formatted([&](wchar_t *buffer, int size) {
        return GetDateFormatEx(
            localeName(name), DATE_SHORTDATE, &st, nullptr, buffer, size, nullptr);
    });
}

QString formatSystemTime(const struct tm &time, const QString &locale)
{
    const SYSTEMTIME st = systemTime(time);
    const std::wstring name = locale.toStdWString();
    // No flags: the long time format.
    return formatted([&](wchar_t *buffer, int size) {
        return GetTimeFormatEx(localeName(name), 0, &st, nullptr, buffer, size);
    });
}

struct tm localNow()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    struct tm time = {};
    time.tm_year = st.wYear - 1900;
    time.tm_mon = st.wMonth - 1;
    time.tm_mday = st.wDay;
    time.tm_hour = st.wHour;
    time.tm_min = st.wMinute;
    time.tm_sec = st.wSecond;
    time.tm_wday = st.wDayOfWeek;
    return time;
}

HWND GetDesktopWindow()
{
    // Without the leading :: this would call itself without end.
    return ::GetDesktopWindow();
}

void shellOpen(const QUrl &url)
{
    // Fully encoded, the address holds no space or quote for the shell to split it at.
    const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
    ::ShellExecuteW(::GetDesktopWindow(), L"open", address.c_str(), L"", nullptr, SW_SHOWNORMAL);
}

void setBoxFont(QMessageBox &) {}

} // namespace platform
