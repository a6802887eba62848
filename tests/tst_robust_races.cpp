#include "FileBytes.h"
#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "store/CodePage.h"
#include "store/Diary.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString dayName = QStringLiteral("001. 02.04.2012");
const QString dayFile = QStringLiteral("date/notes/archive/001. 02.04.2012");
const QString noteFile = QStringLiteral("date/notes/note");
const QByteArray oldDay = "[10:00:00]\r\nold\r\n\r\n\r\n";

// Set on the second copy's thread only. Asked of the thread itself: the thread may reach the
// lock before the std::thread that started it has been stored.
thread_local bool onSecondCopy = false;

// What the second copy does, through the store, as its own screen would.
enum Second { AddsAnEntry, RewritesTheDay, SavesTheNote };

// A second copy of the program on the same diary, on a thread of its own. It starts saving at
// the moment the first copy has read its file and not yet put the new one in place, and the
// first goes on only once the second is waiting for the lock, or, were there no lock, has read
// the file too.
class SecondCopy
{
public:
    explicit SecondCopy(std::function<void(SecondCopy &)> save)
        : m_save(std::move(save))
    {
        store::seams::waitingForLock = [this] {
            if (onSecondCopy)
                mark(waited);
        };
        store::seams::betweenReadAndPlace = [this] {
            if (onSecondCopy) {
                mark(read);
            } else if (!m_thread.joinable()) {
                m_thread = std::thread([this] {
                    onSecondCopy = true;
                    m_save(*this);
                });
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return waited || read; });
                readMeanwhile = read;
            }
        };
    }
    ~SecondCopy()
    {
        join();
        store::seams::waitingForLock = nullptr;
        store::seams::betweenReadAndPlace = nullptr;
    }

    void join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    bool waited = false;
    bool read = false;
    bool readMeanwhile = false; // read the file before the first copy put its own in place
    store::Rewrite result;
    int questions = 0;

private:
    void mark(bool &flag)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        flag = true;
        m_changed.notify_all();
    }

    std::function<void(SecondCopy &)> m_save;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace

Q_DECLARE_METATYPE(Second)

class tst_robust_races : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void twoCopiesSavingAtOnceLoseNothing_data();
    void twoCopiesSavingAtOnceLoseNothing();
};

void tst_robust_races::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_robust_races::twoCopiesSavingAtOnceLoseNothing_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<Second>("second");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("secondAsks");
    QTest::newRow("add against add")
        << "addnote" << AddsAnEntry << dayFile
        << QByteArray("[11:00:00]\r\nB\r\n\r\n#wait..\r\nA\r\n\r\n") + oldDay << false;
    QTest::newRow("editor against add")
        << "EditNote" << AddsAnEntry << dayFile
        << QByteArray("[11:00:00]\r\nB\r\n\r\n[10:00:00]\r\nold\r\n\r\nA\r\n") << false;
    // The second copy's editor loaded the day before the first copy added to it.
    QTest::newRow("add against editor") << "addnote" << RewritesTheDay << dayFile
                                        << QByteArray("#wait..\r\nA\r\n\r\n") + oldDay << true;
    QTest::newRow("notepad against notepad")
        << "lumidary" << SavesTheNote << noteFile << QByteArray("[10:00:00]\r\nold\r\n\r\nA\r\n")
        << true;
}

void tst_robust_races::twoCopiesSavingAtOnceLoseNothing()
{
    QFETCH(QString, first);
    QFETCH(Second, second);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, secondAsks);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    program.writeFile(file, oldDay);
    const QString path = program.path(file);
    const QString archive = program.archive();

    QWidget *screen = nullptr;
    if (first == QLatin1String("EditNote")) {
        program.Show(QStringLiteral("readnote"));
        program.openEditorFromReader(0);
        screen = program.screen(first);
    } else {
        screen = program.Show(first);
    }
    auto *box = control<QPlainTextEdit>(screen, QStringLiteral("Text1"));
    QVERIFY(box);
    box->moveCursor(QTextCursor::End);
    ProgramFixture::typeInto(box, QStringLiteral("A"));

    SecondCopy copy([&](SecondCopy &self) {
        // What the second copy's screen loaded: the file before either saved.
        store::Shown shown{true, store::crLfBreaks(store::fileText(oldDay))};
        const store::Overwrite decline = [&self](const QString &, bool) {
            ++self.questions;
            return false;
        };
        switch (second) {
        case AddsAnEntry: {
            const store::SaveResult added = store::addEntry(
                archive, dayName, QStringLiteral("[11:00:00]"), QStringLiteral("B"));
            self.result.ok = added.ok;
            break;
        }
        case RewritesTheDay:
            self.result
                = store::rewriteDayFile(archive, dayName, QStringLiteral("B"), shown, decline);
            break;
        case SavesTheNote:
            self.result = store::saveNote(path, QStringLiteral("B"), shown, decline);
            break;
        }
    });
    program.click(first, 0);
    copy.join();

    QCOMPARE(program.readFile(file), bytes);
    QVERIFY2(copy.waited && !copy.readMeanwhile,
             "the second copy read the file while the first wrote it");
    QVERIFY(program.messages.isEmpty());
    QVERIFY(program.questions.isEmpty());
    QCOMPARE(copy.questions, secondAsks ? 1 : 0);
    QCOMPARE(copy.result.ok, !secondAsks);
    QCOMPARE(copy.result.kept, secondAsks);
    // Both copies went on as after any save.
    const char *next = first == QLatin1String("addnote")    ? "news"
                       : first == QLatin1String("EditNote") ? "readnote"
                                                            : "lumidary";
    QCOMPARE(program.loaded(), QStringList{next});
}

QTEST_MAIN(tst_robust_races)
#include "tst_robust_races.moc"
