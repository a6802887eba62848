/*
 * Checks how dates and times are written for a locale, which title message boxes carry, and which
 * web addresses are handed over or refused. The tests put lambdas into platform::hooks() that note
 * the calls in local lists, then call the platform functions and compare the lists. Those lambdas
 * refer to locals of the running test, so the hooks are reset after each one.
 */
#include "platform/Platform.h"

#include <QDir>
#include <QTest>

#include <clocale>
#include <ctime>

class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, also after a failed one, so that no hook is left referring to the
    // lists of a test that has returned.
    void cleanup() { platform::resetHooks(); }
    void dateAndTimeFollowTheSystemFormats_data();
    void dateAndTimeFollowTheSystemFormats();
    void messageBoxesCarryTheApplicationTitle();
    void webPageIsHandedOverEncodedOrRefusedSayingWhy_data();
    void webPageIsHandedOverEncodedOrRefusedSayingWhy();
};

// The second of April has different numbers for day and month, so a swapped order shows: "02.04"
// against "4/2". Locale names are spelled as each system expects them, "ru-RU" on Windows and
// "ru_RU.UTF-8" elsewhere.
void tst_platform::dateAndTimeFollowTheSystemFormats_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
#ifdef Q_OS_WIN
    QTest::newRow("Russian") << QByteArray("ru-RU") << "02.04.2012"
                             << "12:30:00";
    QTest::newRow("English, United States") << QByteArray("en-US") << "4/2/2012"
                                            << "12:30:00 PM";
#else
    QTest::newRow("Russian") << QByteArray("ru_RU.UTF-8") << "02.04.2012"
                             << "12:30:00";
    // The C locale exists in every C library, so this row runs even where the Russian one is
    // skipped.
    QTest::newRow("C") << QByteArray("C") << "04/02/12"
                       << "12:30:00";
#endif
}

void tst_platform::dateAndTimeFollowTheSystemFormats()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    struct tm moment = {};
    // tm_year counts from 1900 and tm_mon from 0, so 112 and 3 stand for April 2012. The fields
    // not set stay zero, the seconds among them.
    moment.tm_year = 2012 - 1900;
    moment.tm_mon = 3;
    moment.tm_mday = 2;
    moment.tm_hour = 12;
    moment.tm_min = 30;
#ifdef Q_OS_WIN
    const QString formattedDate = platform::formatSystemDate(moment, QString::fromLatin1(locale));
    const QString formattedTime = platform::formatSystemTime(moment, QString::fromLatin1(locale));
#else
    // A null locale only asks for the current name. It is copied because a later setlocale() may
    // overwrite the returned string.
    const QByteArray saved = std::setlocale(LC_TIME, nullptr);
    // Null means the locale could not be set and the old one is still in force, so skipping here
    // needs no restoring.
    if (!std::setlocale(LC_TIME, locale.constData()))
        QSKIP("locale not installed");
    const QString formattedDate = platform::formatSystemDate(moment);
    const QString formattedTime = platform::formatSystemTime(moment);
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the locale to the tests that follow.
    std::setlocale(LC_TIME, saved.constData());
#endif
    QCOMPARE(formattedDate, date);
    QCOMPARE(formattedTime, time);
}

void tst_platform::messageBoxesCarryTheApplicationTitle()
{
    // The first box names no title and must get the program's own; the second gives one, which
    // must stand.
    QStringList titles;
    platform::hooks().messageBox
        = [&](const QString &, platform::MsgIcon, const QString &title) { titles << title; };
    platform::MsgBox(QStringLiteral("a"));
    platform::MsgBox(QStringLiteral("b"), platform::MsgIcon::Information, QStringLiteral("Own"));
    QCOMPARE(titles, (QStringList{"Lumidary", "Own"}));
}

void tst_platform::webPageIsHandedOverEncodedOrRefusedSayingWhy_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("handedOver"); // fully encoded; empty when nothing is
    QTest::addColumn<QString>("why");        // in the message; empty when none is shown
    QTest::newRow("a space") << "https://example.org/a b"
                             << "https://example.org/a%20b"
                             << "";
    QTest::newRow("a bar in the query") << "https://example.org/?a|b"
                                        << "https://example.org/?a%7Cb"
                                        << "";
    QTest::newRow("braces") << "http://example.org/{id}"
                            << "http://example.org/%7Bid%7D"
                            << "";
    // The escape must be kept as it is: encoding it again would turn "%20" into "%2520".
    QTest::newRow("encoded already") << "https://example.org/a%20b"
                                     << "https://example.org/a%20b"
                                     << "";
    QTest::newRow("Cyrillic") << "https://example.org/дневник"
                              << "https://example.org/%D0%B4%D0%BD%D0%B5%D0%B2%D0%BD%D0%B8%D0%BA"
                              << "";
    QTest::newRow("spaces around it") << "  https://example.org/  "
                                      << "https://example.org/"
                                      << "";
    QTest::newRow("a local file") << "file:///etc/passwd"
                                  << ""
                                  << "— не адрес http или https";
    QTest::newRow("a program") << "/usr/bin/xterm"
                               << ""
                               << "— не адрес http или https";
    QTest::newRow("no scheme") << "example.org/a b"
                               << ""
                               << "— не адрес http или https";
    QTest::newRow("a space in the site's name") << "https://exa mple.org/"
                                                << ""
                                                << "записан с ошибкой";
    // A percent sign must be followed by two hexadecimal digits, so this address is malformed.
    QTest::newRow("a lone percent sign") << "https://example.org/100%"
                                         << ""
                                         << "записан с ошибкой";
    QTest::newRow("no site") << "https:///diary"
                             << ""
                             << "не называет сайта";
    // With nothing written there is neither a page to open nor a message to show.
    QTest::newRow("no address") << ""
                                << ""
                                << "";
}

void tst_platform::webPageIsHandedOverEncodedOrRefusedSayingWhy()
{
    QFETCH(QString, written);
    QFETCH(QString, handedOver);
    QFETCH(QString, why);
    QStringList opened;
    QStringList messages;
    // A fixed program path makes the settings file named in the refusal predictable.
    platform::hooks().appPath = QStringLiteral("/diary/Lumidary");
    // Written out fully encoded, so that spaces and Cyrillic letters are compared as escapes
    // rather than in readable form.
    platform::hooks().openUrl
        = [&](const QUrl &url) { opened << url.toString(QUrl::FullyEncoded); };
    platform::hooks().messageBox
        = [&](const QString &text, platform::MsgIcon, const QString &) { messages << text; };
    platform::ShellExecuteA(platform::GetDesktopWindow(), "Open", written, "", "c:\\", 1);
    // Comparing whole lists also covers the number of calls: one page for a good address, none for
    // a refused one.
    QCOMPARE(opened, handedOver.isEmpty() ? QStringList() : QStringList{handedOver});
    QCOMPARE(messages.size(), why.isEmpty() ? 0 : 1);
    if (!why.isEmpty()) {
        const QString &text = messages.constFirst();
        // Both values go into one arg() call, which fills the places in a single pass, so a
        // percent sign inside the address is not taken for a place marker. The address is quoted
        // without its outer spaces.
        QVERIFY2(text.contains(QStringLiteral("«%1» %2.").arg(written.trimmed(), why)),
                 qUtf8Printable(text));
        QVERIFY2(
            text.contains(QDir::toNativeSeparators(QStringLiteral("/diary/Lumidary/lumidary.ini"))),
            qUtf8Printable(text));
    }
}

// No widget is made here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
