/*
 * Runs the removal of old versions against a throwaway program folder and checks which dated
 * folders survive. Each row writes its settings file, points the platform hook at that folder and
 * fixes the current day before the removal starts. Both overrides are global state, so cleanup()
 * clears them after each row.
 */
#include "FileBytes.h"
#include "platform/Platform.h"
#include "shell/Application.h"
#include "store/Versions.h"
#include "store/Worker.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// What the program does with the versions once its first frame is drawn.
class tst_versions_startup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        platform::resetHooks();
        store::seams::versionDay = nullptr;
    }

    void versionsOlderThanTheSettingSayAreRemoved_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("left");
        // Seen from 2027-01-02, sixty days reach back to 2026-11-03, so both September folders go.
        // They are 123 days old, which a limit of 130 still keeps.
        QTest::newRow("60 days by default") << QByteArray() << QStringList{"2027-01-01"};
        QTest::newRow("days=130 keeps four months")
            << QByteArray("[versions]\ndays=130\n")
            << QStringList{"2026-09-01", "2026-09-01.2", "2027-01-01"};
        QTest::newRow("days=0 removes nothing either")
            << QByteArray("[versions]\ndays=0\n")
            << QStringList{"2026-09-01", "2026-09-01.2", "2027-01-01"};
    }

    void versionsOlderThanTheSettingSayAreRemoved()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        const QString versions = dir.filePath(QStringLiteral("date/notes/versions"));
        for (const char *slot : {"2026-09-01", "2026-09-01.2", "2027-01-01"}) {
            QVERIFY(QDir().mkpath(versions + u'/' + QLatin1String(slot)));
            writeBytes(versions + u'/' + QLatin1String(slot) + QStringLiteral("/note"), "old");
        }
        if (!settings.isEmpty())
            writeBytes(dir.filePath(QStringLiteral("lumidary.ini")), settings);
        platform::hooks().appPath = dir.path();
        store::seams::versionDay = [] { return QDate(2027, 1, 2); };

        shell::removeOldVersions();
        // The removal runs on the reading pool, so the folder may be listed only once that pool is
        // idle.
        QVERIFY(store::readingPool().waitForDone(10000));
        // entryList() sorts by name, so the expected lists must be in name order too.
        QCOMPARE(QDir(versions).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
    }
};

QTEST_GUILESS_MAIN(tst_versions_startup)
#include "tst_versions_startup.moc"
