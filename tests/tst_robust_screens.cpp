#include "ProgramFixture.h"

#include "shell/Controls.h"
#include "store/Password.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

using namespace shell;

namespace {

// Typed as a keyboard delivers it; QTest's key clicks speak only ASCII.
void typeInto(QWidget *box, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
    }
}

void pasteInto(QWidget *box, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QTest::keySequence(box, QKeySequence::Paste);
}

// As long as the box takes.
const QString tenCharacters = QStringLiteral("Ёлка-12345");

} // namespace

class tst_robust_screens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void passwordOfTheBoxLengthOrPastedLonger_data();
    void passwordOfTheBoxLengthOrPastedLonger();

private:
    QByteArray m_tenCharacterHash;
};

void tst_robust_screens::initTestCase()
{
    m_tenCharacterHash = store::hashPassword(tenCharacters);
    QVERIFY(!m_tenCharacterHash.isEmpty());
}

void tst_robust_screens::cleanup()
{
    ProgramFixture::flushClosedScreens();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_robust_screens::passwordOfTheBoxLengthOrPastedLonger_data()
{
    QTest::addColumn<QString>("entered");
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("opens");
    QTest::newRow("ten characters typed") << tenCharacters << false << tenCharacters << true;
    QTest::newRow("ten characters pasted") << tenCharacters << true << tenCharacters << true;
    // The box keeps its first ten characters, whichever way they came.
    QTest::newRow("pasted longer")
        << tenCharacters + QStringLiteral("67") << true << tenCharacters << true;
    QTest::newRow("a megabyte pasted")
        << QString(1 << 20, u'ж') << true << QString(10, u'ж') << false;
    QTest::newRow("nine of the ten pasted")
        << tenCharacters.left(9) << true << tenCharacters.left(9) << false;
}

void tst_robust_screens::passwordOfTheBoxLengthOrPastedLonger()
{
    QFETCH(QString, entered);
    QFETCH(bool, pasted);
    QFETCH(QString, kept);
    QFETCH(bool, opens);
    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    program.writeFile(QStringLiteral("lumidary.ini"),
                      "[password]\nhash=\"" + m_tenCharacterHash + "\"\n");
    program.Show(QStringLiteral("Form1"));
    program.click(QStringLiteral("Form1"), 0);
    auto *box
        = control<QLineEdit>(program.screen(QStringLiteral("PassForm")), QStringLiteral("Text1"));
    QVERIFY(box);
    if (pasted)
        pasteInto(box, entered);
    else
        typeInto(box, entered);
    QCOMPARE(box->text(), kept);

    program.click(QStringLiteral("PassForm"), 0);
    QCOMPARE(program.loaded(), QStringList{opens ? "addnote" : "PassForm"});
    QVERIFY(program.messages.isEmpty());
}

QTEST_MAIN(tst_robust_screens)
#include "tst_robust_screens.moc"
