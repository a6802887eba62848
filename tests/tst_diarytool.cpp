#include "DiaryTool.h"

#include <QTest>

// The console tool's frame: its commands, its help and its refusals, as the user runs it.
class tst_diarytool : public QObject
{
    Q_OBJECT

private slots:
    void helpListsEveryCommand();
    void wrongCommandLinesAreRefusedWithTheHelp_data();
    void wrongCommandLinesAreRefusedWithTheHelp();
};

void tst_diarytool::helpListsEveryCommand()
{
    const ToolRun run = runTool({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.outText().startsWith(QStringLiteral("Использование: lumidary-diary")),
             run.out.constData());
    for (const char *command : {"export", "import"})
        QVERIFY2(run.outText().contains(QStringLiteral("\n  %1 ").arg(QLatin1String(command))),
                 run.out.constData());
    const ToolRun commandHelp = runTool({QStringLiteral("export"), QStringLiteral("--help")});
    QCOMPARE(commandHelp.exitCode, 0);
    QVERIFY2(
        commandHelp.outText().startsWith(QStringLiteral("Использование: lumidary-diary export")),
        commandHelp.out.constData());
}

void tst_diarytool::wrongCommandLinesAreRefusedWithTheHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("why");
    QTest::newRow("no command") << QStringList() << "не указана команда";
    QTest::newRow("unknown command") << QStringList{"versionz"} << "неизвестная команда versionz";
    QTest::newRow("folder without its value")
        << QStringList{"export", "--folder"} << "ключу --folder нужна папка";
    QTest::newRow("unknown key") << QStringList{"export", "--formt", "json"}
                                 << "неизвестный ключ formt";
}

void tst_diarytool::wrongCommandLinesAreRefusedWithTheHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, why);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(why), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Использование:")), qUtf8Printable(run.err));
}

QTEST_GUILESS_MAIN(tst_diarytool)
#include "tst_diarytool.moc"
