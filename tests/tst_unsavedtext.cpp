/*
 * Drives the program through ProgramFixture to check that a failed save leaves the typed text
 * marked unsaved. Each data row picks a screen, the item clicked to save, the text and a way to
 * keep the save from writing. The test types, disturbs the file, clicks, compares the files with a
 * snapshot and then closes the window twice, answering no and then yes. The order matters, because
 * the snapshot must follow the disturbance and precede the save.
 */
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "shell/TextBox.h"

#include <QDir>
#include <QTest>

using namespace shell;

namespace {

const QString closeQuestion
    = QStringLiteral("Введённый текст не сохранён. Закрыть программу без сохранения?");
const QString dayPath = QStringLiteral("date/notes/archive/001. 02.04.2012");
const QString notePath = QStringLiteral("date/notes/note");

} // namespace

// A text the user typed stays marked unsaved until a save of it succeeded, so the close box
// still asks before the program ends.
class tst_unsavedtext : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void textNotWrittenStaysUnsaved_data();
    void textNotWrittenStaysUnsaved();
};

void tst_unsavedtext::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_unsavedtext::textNotWrittenStaysUnsaved_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // what keeps the save from writing
    QTest::addColumn<bool>("asked");  // the save asked whether to overwrite
    for (const char *screen : {"EditNote", "lumidary"}) {
        // lumidary is tried with items 0 and 1 and EditNote with item 0, so the three pairs times
        // four failures give twelve rows.
        const QList<int> items
            = QLatin1String(screen) == QLatin1String("lumidary") ? QList<int>{0, 1} : QList<int>{0};
        for (int item : items) {
            const QByteArray row = QByteArray(screen) + ", item " + QByteArray::number(item);
            QTest::newRow(row + ", \"Нет\" to overwriting") << screen << item << "ещё"
                                                            << "changed meanwhile" << true;
            QTest::newRow(row + ", \"Нет\" to making it anew") << screen << item << "ещё"
                                                               << "removed meanwhile" << true;
            // Windows-1251 has no code for "☺", so the file itself is left undisturbed and the
            // save is expected to give a message instead of a question.
            QTest::newRow(row + ", outside Windows-1251") << screen << item << "☺"
                                                          << "" << false;
            QTest::newRow(row + ", folder gone") << screen << item << "ещё"
                                                 << "folder gone" << false;
        }
    }
}

void tst_unsavedtext::textNotWrittenStaysUnsaved()
{
    QFETCH(QString, screen);
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(bool, asked);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    const QString file = screen == QLatin1String("lumidary") ? notePath : dayPath;
    program.writeFile(file, "old\r\n");
    if (screen == QLatin1String("EditNote")) {
        program.Show(QStringLiteral("readnote"));
        program.openEditorFromReader(0);
    } else {
        program.Show(screen);
    }
    QWidget *shown = program.screen(screen);
    QVERIFY(shown);
    auto *box = control<TextBox>(shown, QStringLiteral("Text1"));
    QVERIFY(box);
    // The typed text has to land last, because the endsWith check after the refused close relies
    // on it.
    box->moveCursor(QTextCursor::End);
    ProgramFixture::typeInto(box, typed);

    // Another copy of the program, or the user, acts between the load and the save.
    if (how == QLatin1String("changed meanwhile"))
        program.writeFile(file, "theirs\r\n");
    else if (how == QLatin1String("removed meanwhile"))
        QVERIFY(QFile::remove(program.path(file)));
    else if (how == QLatin1String("folder gone"))
        QVERIFY(QDir(QFileInfo(program.path(file)).path()).removeRecursively());
    // Taken after the disturbance, so the comparison shows that the save changed nothing on top of
    // it.
    const QByteArray before = program.snapshot();

    program.answer = false;
    program.click(screen, item);
    QCOMPARE(program.snapshot(), before);
    // A save that asked gets the answer no and shows no message, while one that did not ask shows
    // one message.
    QCOMPARE(program.questions.size(), asked ? 1 : 0);
    QCOMPARE(program.messages.size(), asked ? 0 : 1);
    QCOMPARE(program.loaded(), QStringList{screen});

    // Without this the question of the save would count towards the one the close must ask.
    program.questions.clear();
    shown->close();
    QCOMPARE(program.questions.size(), 1);
    QCOMPARE(program.questions.first().text, closeQuestion);
    QCOMPARE(program.quits, 0);
    QVERIFY(box->Text().endsWith(typed));

    program.answer = true;
    shown->close();
    QCOMPARE(program.quits, 1);
    QCOMPARE(program.snapshot(), before);
}

QTEST_MAIN(tst_unsavedtext)
#include "tst_unsavedtext.moc"
