/*
 * Runs the lumidary-diary console tool as a separate process and judges it by its exit code, its
 * two output streams and the files it leaves. Most export tests fill a ToolDiary with sampleDiary,
 * run one format and look for exact pieces of the output that show escaping, line breaks or
 * headings. Wrong command lines must end with code 1, a reason and the help on the error stream.
 * The last tests cover the tool's manners towards a diary in use: it must not change the diary's
 * files, and it must wait for the lock before it reads.
 */
#include "DiaryTool.h"

#include "store/CodePage.h"
#include "store/DiaryLock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// The console tool's frame and its export, as the user runs them.
class tst_diarytool : public QObject
{
    Q_OBJECT

private slots:
    void helpListsEveryCommand();
    void wrongCommandLinesAreRefusedWithTheHelp_data();
    void wrongCommandLinesAreRefusedWithTheHelp();

    void jsonKeepsEachDayWholeAndItsEntries();
    void markdownHasAHeadingPerDayAndEntry();
    void htmlIsOnePageWithEverythingEscaped();
    void textHasTheSystemsLineBreaks();
    void exportWritesNothingIntoTheDiary();
    void exportWaitsForASaveUnderWay();
};

namespace {

QByteArray cp1251(const QString &text)
{
    return store::encode(text);
}

// Two days as the program writes them, and a day another program rewrote.
ToolDiary::Files sampleDiary()
{
    // Each part has a job in the format tests. The first day holds two entries with a script tag,
    // an ampersand and lines that begin like a Markdown heading and list. The third has no time
    // headings, so it cannot be split into entries, and "note" is the notepad, not a day.
    return {
        {QStringLiteral("001. 02.04.2012"),
         cp1251(QStringLiteral("[12:30:00]\r\nВторая <script>alert(1)</script> & «кавычки»\r\n\r\n"
                               "[10:00:00]\r\n# не заголовок\r\n1. не список\r\n\r\n\r\n"))},
        {QStringLiteral("002. 03.04.2012"),
         cp1251(QStringLiteral("[09:05:03]\r\nОдна\r\n\r\n\r\n"))},
        {QStringLiteral("003. 05.04.2012"),
         cp1251(QStringLiteral("Переписано в Блокноте\r\nбез заголовков"))},
        {QStringLiteral("note"), cp1251(QStringLiteral("Список покупок\r\nхлеб\r\n"))},
    };
}

} // namespace

void tst_diarytool::helpListsEveryCommand()
{
    const ToolRun run = runTool({QStringLiteral("--help")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.outText().startsWith(QStringLiteral("Использование: lumidary-diary")),
             run.out.constData());
    // The line break and two spaces in front, and the space behind, make sure the name is found as
    // an item of the command list and not inside other text.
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
    // The key is the last argument, so no value follows it.
    QTest::newRow("folder without its value")
        << QStringList{"export", "--folder"} << "ключу --folder нужна папка";
    QTest::newRow("unknown key") << QStringList{"export", "--formt", "json"}
                                 << "неизвестный ключ formt";
    QTest::newRow("two files to import")
        << QStringList{"import", "a.json", "b.json"} << "Лишний аргумент: b.json";
}

void tst_diarytool::wrongCommandLinesAreRefusedWithTheHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, why);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 1);
    // Errors and help stay off the standard output, where an export redirected to a file would
    // pick them up.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(why), qUtf8Printable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Использование:")), qUtf8Printable(run.err));
}

void tst_diarytool::jsonKeepsEachDayWholeAndItsEntries()
{
    ToolDiary diary;
    QVERIFY(diary.isValid());
    ToolDiary::Files files = sampleDiary();
    // A byte Windows-1251 leaves undefined, where a system's converter may give no character.
    files.insert(QStringLiteral("004. 06.04.2012"),
                 QByteArray("[08:00:00]\r\n\x98\xff\r\n\r\n\r\n"));
    QVERIFY(diary.put(files));
    const ToolRun run = diary.run({QStringLiteral("export"), QStringLiteral("--format"), "json"});
    QCOMPARE(run.exitCode, 0);
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    QCOMPARE(root.value("format").toString(), QStringLiteral("lumidary-diary"));
    const QJsonArray days = root.value("days").toArray();
    // Three sample days and the one added above; the notepad is not among them and is checked
    // under its own key below.
    QCOMPARE(days.size(), 4);
    for (int i = 0; i < days.size(); ++i) {
        const QJsonObject day = days[i].toObject();
        const QByteArray bytes = files.value(day.value("name").toString());
        QCOMPARE(day.value("number").toInt(), i + 1);
        // A day may carry its raw bytes in base64 beside the text. Where it does, those must equal
        // the file; where it does not, encoding the text must give the file back. Either way
        // nothing of the day is lost.
        const QByteArray kept
            = day.contains("bytes")
                  ? QByteArray::fromBase64(day.value("bytes").toString().toLatin1())
                  : cp1251(day.value("text").toString());
        QCOMPARE(kept, bytes);
        // The text is there in both cases, decoded just as the store decodes it.
        QCOMPARE(day.value("text").toString(), store::decode(bytes));
    }
    const QJsonObject first = days[0].toObject();
    QCOMPARE(first.value("date").toString(), QStringLiteral("02.04.2012"));
    QCOMPARE(first.value("parsed").toBool(), true);
    const QJsonArray entries = first.value("entries").toArray();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].toObject().value("time").toString(), QStringLiteral("12:30:00"));
    // The breaks that end an entry in the file are cut off, while the one between its two lines
    // stays as \r\n.
    QCOMPARE(entries[1].toObject().value("text").toString(),
             QStringLiteral("# не заголовок\r\n1. не список"));
    const QJsonObject rewritten = days[2].toObject();
    // A day that cannot be split is still exported: the loop above has checked its full text, and
    // only its list of entries is empty.
    QCOMPARE(rewritten.value("parsed").toBool(), false);
    QVERIFY(rewritten.value("entries").toArray().isEmpty());
    QCOMPARE(root.value("note").toObject().value("text").toString(),
             QStringLiteral("Список покупок\r\nхлеб\r\n"));
}

void tst_diarytool::markdownHasAHeadingPerDayAndEntry()
{
    ToolDiary diary;
    QVERIFY(diary.put(sampleDiary()));
    const ToolRun run
        = diary.run({QStringLiteral("export"), QStringLiteral("--format"), "markdown"});
    QCOMPARE(run.exitCode, 0);
    const QString out = run.outText();
    // The dot after the day's number is escaped, since "001." at the start of a line could be
    // taken for a list item. The dots inside the date need no escape and have none.
    QVERIFY2(out.startsWith(QStringLiteral("# 001\\. 02.04.2012\n\n## 12:30:00\n\nВторая "
                                           "\\<script\\>alert(1)\\</script\\> \\& «кавычки»\n")),
             qUtf8Printable(out));
    // The text's own marks stay text, its lines stay lines.
    QVERIFY2(out.contains(QStringLiteral("## 10:00:00\n\n\\# не заголовок  \n1\\. не список\n")),
             qUtf8Printable(out));
    // Two spaces at the end of a line are Markdown's hard line break; without them the two lines
    // would run together. A day without entries puts its text right under the day's heading.
    QVERIFY2(out.contains(QStringLiteral("# 003\\. 05.04.2012\n\nПереписано в Блокноте  \nбез "
                                         "заголовков\n")),
             qUtf8Printable(out));
    QVERIFY2(out.contains(QStringLiteral("# Блокнот\n\nСписок покупок  \nхлеб\n")),
             qUtf8Printable(out));
}

void tst_diarytool::htmlIsOnePageWithEverythingEscaped()
{
    ToolDiary diary;
    QVERIFY(diary.put(sampleDiary()));
    const ToolRun run = diary.run({QStringLiteral("export"), QStringLiteral("--format"), "html"});
    QCOMPARE(run.exitCode, 0);
    const QString page = run.outText();
    QVERIFY(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    // The first sample entry contains a script tag, so this fails on unescaped diary text as well
    // as on a script of the page's own.
    QVERIFY(!page.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
    // These are the ways a page would fetch something from outside. The sample text contains none
    // of them, so a match comes from the page itself.
    for (const char *outside : {"src=", "<link", "url(", "@import", "http"})
        QVERIFY2(!page.contains(QLatin1String(outside), Qt::CaseInsensitive), outside);
    QVERIFY(page.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; &amp; «кавычки»")));
    QVERIFY(page.contains(QStringLiteral("@media print")));
    // The contents lead to every day and the notepad.
    for (const char *anchor : {"day-1", "day-2", "day-3", "note"}) {
        // Both ends are checked, the link in the contents and the id it jumps to, as either alone
        // would leave a dead link.
        QVERIFY2(page.contains(QStringLiteral("href=\"#%1\"").arg(QLatin1String(anchor))), anchor);
        QVERIFY2(page.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(anchor))), anchor);
    }
}

void tst_diarytool::textHasTheSystemsLineBreaks()
{
    ToolDiary diary;
    QVERIFY(diary.put(sampleDiary()));
    const ToolRun run = diary.run({QStringLiteral("export"), QStringLiteral("--format"), "text"});
    QCOMPARE(run.exitCode, 0);
#ifdef Q_OS_WIN
    const QByteArray lineBreak = "\r\n";
    // A doubled \r would appear if text that already has \r\n passed through an output stream that
    // expands \n once more.
    QVERIFY(!run.out.contains("\r\r"));
#else
    const QByteArray lineBreak = "\n";
    QVERIFY(!run.out.contains('\r'));
#endif
    // A single arg() call fills all the %1 places, because they carry the same number.
    QVERIFY2(run.out.startsWith(QStringLiteral("001. 02.04.2012%1===============%1%1[12:30:00]%1")
                                    .arg(QString::fromLatin1(lineBreak))
                                    .toUtf8()),
             run.out.constData());
    // The notepad comes last, and its text is followed by one blank line.
    QVERIFY(run.out.endsWith("хлеб" + lineBreak + lineBreak));
}

void tst_diarytool::exportWritesNothingIntoTheDiary()
{
    ToolDiary diary;
    QVERIFY(diary.put(sampleDiary()));
    const ToolDiary::Files before = diary.files();
    const QString output = diary.folder() + QStringLiteral("/diary.html");
    const ToolRun run
        = diary.run({QStringLiteral("export"), "--format", "html", "--output", output});
    QCOMPARE(run.exitCode, 0);
    // With --output the page goes to the file alone.
    QVERIFY(run.out.isEmpty());
    QFile written(output);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().startsWith("<!DOCTYPE html>"));
    // A file in the archive would be listed as a day and move the numbering on.
    const ToolRun refused = diary.run(
        {QStringLiteral("export"), "--format", "json", "--output", diary.archive() + "/out.json"});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("лежит в папке ежедневника")),
             qUtf8Printable(refused.err));
    // Covers both runs: the page written beside the archive must not touch the diary's files, and
    // the refused one must not leave out.json among them.
    QCOMPARE(diary.files(), before);
}

void tst_diarytool::exportWaitsForASaveUnderWay()
{
    ToolDiary diary;
    QVERIFY(diary.put(sampleDiary()));
    // Another copy's save holds the lock; what the export reads comes after it.
    store::DiaryLock lock(diary.notes());
    // The test process plays the other copy, so the lock is held before the tool starts.
    QVERIFY(lock.takeIfFree());
    // The process is started by hand because the test has to act while the tool is still running,
    // whereas run() hands back a finished result.
    QProcess tool;
    tool.start(QStringLiteral(LUMIDARY_DIARY),
               {QStringLiteral("export"), "--format", "json", "--folder", diary.folder()});
    QVERIFY(tool.waitForStarted());
    // Has to time out: a tool that ended within this second did not wait for the lock.
    QVERIFY(!tool.waitForFinished(1000));
    // The fourth day is added while the tool waits. Had it read the diary before taking the lock,
    // its output would show three days.
    QVERIFY(diary.put({{QStringLiteral("004. 06.04.2012"), "[07:00:00]\r\nnew\r\n\r\n\r\n"}}));
    lock.release();
    // The limit only keeps a tool that never gets the lock from hanging the test.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QJsonArray days
        = QJsonDocument::fromJson(tool.readAllStandardOutput()).object().value("days").toArray();
    QCOMPARE(days.size(), 4);
    QCOMPARE(days[3].toObject().value("name").toString(), QStringLiteral("004. 06.04.2012"));
}

QTEST_GUILESS_MAIN(tst_diarytool)
#include "tst_diarytool.moc"
