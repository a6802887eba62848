/*
 * Checks that dates and times come out in the format of a given locale and that message boxes
 * carry a title. The format test runs once for each row of its data function, naming the locale in
 * the call on Windows and setting it with setlocale() elsewhere. The message test puts a hook in
 * place of the box and records the titles it is given.
 */
#include "platform/Platform.h"

#include <QTest>

#include <clocale>
#include <ctime>

class tst_platform : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { platform::resetHooks(); }
    void dateAndTimeFollowTheSystemFormats_data();
    void dateAndTimeFollowTheSystemFormats();
    void messageBoxesCarryTheApplicationTitle();
};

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
    // tm counts years from 1900 and months from 0, so 112 and 3 stand for April 2012.
    moment.tm_year = 2012 - 1900;
    moment.tm_mon = 3;
    moment.tm_mday = 2;
    moment.tm_hour = 12;
    moment.tm_min = 30;
#ifdef Q_OS_WIN
    const QString formattedDate = platform::formatSystemDate(moment, QString::fromLatin1(locale));
    const QString formattedTime = platform::formatSystemTime(moment, QString::fromLatin1(locale));
#else
    // Copied into a QByteArray, because a later setlocale() may overwrite the string it returned.
    const QByteArray saved = std::setlocale(LC_TIME, nullptr);
    if (!std::setlocale(LC_TIME, locale.constData()))
        QSKIP("locale not installed");
    const QString formattedDate = platform::formatSystemDate(moment);
    const QString formattedTime = platform::formatSystemTime(moment);
    // Restored before the comparisons, since a failing QCOMPARE returns from the function at once.
    std::setlocale(LC_TIME, saved.constData());
#endif
    QCOMPARE(formattedDate, date);
    QCOMPARE(formattedTime, time);
}

void tst_platform::messageBoxesCarryTheApplicationTitle()
{
    QStringList titles;
    // The hook refers to a local list, so it must not be called after this test; cleanup() resets
    // it even when a comparison fails.
    platform::hooks().messageBox
        = [&](const QString &, platform::MsgIcon, const QString &title) { titles << title; };
    platform::MsgBox(QStringLiteral("a"));
    platform::MsgBox(QStringLiteral("b"), platform::MsgIcon::Information, QStringLiteral("Own"));
    QCOMPARE(titles, (QStringList{"Lumidary", "Own"}));
}

QTEST_GUILESS_MAIN(tst_platform)
#include "tst_platform.moc"
