#include "BridgeStandIn.h"
#include "ProgramFixture.h"

#include "shell/Accessible.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QtPlugin>

namespace {

// The password the tests type; none of its characters may reach an assistive client.
const QString secret = QStringLiteral("q7Z");

// Looks for single characters rather than the whole secret, so a partly masked text such as "##Z"
// counts as a leak. The match is exact in case, and an empty text holds nothing.
bool holdsSecret(const QString &text)
{
    for (const QChar c : secret) {
        if (text.contains(c))
            return true;
    }
    return false;
}

// One event as the platform's bridge would have sent it on: its kind, whose it is, and the texts
// it carried.
struct Heard
{
    QAccessible::Event type;
    const QObject *object;
    QString inserted;
    QString removed;
    QString value;
};
// Kept in order of arrival and shared by the tests. The object pointers may outlive their widgets,
// so they are only compared with a box that still lives, not followed.
QList<Heard> heard;

// Copies the texts out while the event exists, since the list is read long after it was sent. Each
// cast relies on the event's type naming its class; for other kinds the three texts stay empty.
Heard hear(QAccessibleEvent *event)
{
    Heard h{event->type(), event->object(), {}, {}, {}};
    switch (event->type()) {
    case QAccessible::TextInserted:
        h.inserted = static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        h.removed = static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
        break;
    // An update puts one text in place of another in a single event, so both sides are kept and
    // both are checked later.
    case QAccessible::TextUpdated:
        h.inserted = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
        h.removed = static_cast<QAccessibleTextUpdateEvent *>(event)->textRemoved();
        break;
    case QAccessible::ValueChanged:
        h.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    default:
        break;
    }
    return h;
}

} // namespace

// Registers the statically linked plugin, without which Qt would not find the bridge among its
// plugins.
Q_IMPORT_PLUGIN(BridgeStandInPlugin)

class tst_passwordaccess : public QObject
{
    Q_OBJECT

public:
    // Q_ENUM makes the values known to Qt's meta-object system, so Action can be a column type in
    // the test data.
    enum Action { Type, BackSpace, SelectAllAndDelete, Paste, SetTextAndClear };
    Q_ENUM(Action)

private slots:
    void initTestCase();
    void cleanup();

    void boxAnswersNoQueryWithItsCharacters();
    void boxEventsCarryOnlyTheMask_data();
    void boxEventsCarryOnlyTheMask();
    void otherBoxesKeepTheirText();
};

void tst_passwordaccess::initTestCase()
{
    QVERIFY2(!QAccessible::isActive(), "the stand-in bridge needs Qt to see no screen reader");
    // Set before the accessibility is installed, so that events sent from then on already find it.
    heardByBridge = [](QAccessibleEvent *event) { heard.append(hear(event)); };
    shell::installAccessibility();
}

void tst_passwordaccess::cleanup()
{
    heard.clear();
    ProgramFixture::checkNoScreenLeft();
}

void tst_passwordaccess::boxAnswersNoQueryWithItsCharacters()
{
    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    QWidget *gate = program.Show(QStringLiteral("PassForm"));
    auto *box = control<QLineEdit>(gate, QStringLiteral("Text1"));
    QVERIFY(box);
    QTest::keyClicks(box, secret);
    // text() gives the real characters, not the mask. This proves that the box holds the secret;
    // with an empty box the checks below would pass for nothing.
    QCOMPARE(box->text(), secret);

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Пароль"));
    // The state tells a client that this is a password box, so masked text is not taken for its
    // content.
    QVERIFY(iface->state().passwordEdit);
    for (const QAccessible::Text t : {QAccessible::Name,
                                      QAccessible::Description,
                                      QAccessible::Value,
                                      QAccessible::Help,
                                      QAccessible::Accelerator}) {
        QVERIFY2(!holdsSecret(iface->text(t)), qPrintable(iface->text(t)));
    }

    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    const int length = int(secret.size());
    // The length is not kept back: three characters typed are reported as three.
    QCOMPARE(text->characterCount(), length);
    // Goes through each range with 0 <= start <= end <= 3, ten in all, the empty ones included.
    // The attributes are asked for at each start, also at 3, just past the last character.
    for (int start = 0; start <= length; ++start) {
        for (int end = start; end <= length; ++end)
            QVERIFY2(!holdsSecret(text->text(start, end)), qPrintable(text->text(start, end)));
        int from = 0;
        int to = 0;
        const QString attributes = text->attributes(start, &from, &to);
        QVERIFY2(!holdsSecret(attributes), qPrintable(attributes));
    }
    // -2 asks at the caret.
    for (int offset = -2; offset <= length; ++offset) {
        for (const QAccessible::TextBoundaryType boundary : {QAccessible::CharBoundary,
                                                             QAccessible::WordBoundary,
                                                             QAccessible::SentenceBoundary,
                                                             QAccessible::ParagraphBoundary,
                                                             QAccessible::LineBoundary,
                                                             QAccessible::NoBoundary}) {
            int from = 0;
            int to = 0;
            // The pieces before, at and after the offset are all tried, since each is a separate
            // way to the text. The bounds written to from and to are not compared.
            for (const QString &piece : {text->textAtOffset(offset, boundary, &from, &to),
                                         text->textBeforeOffset(offset, boundary, &from, &to),
                                         text->textAfterOffset(offset, boundary, &from, &to)}) {
                QVERIFY2(!holdsSecret(piece),
                         qPrintable(
                             QStringLiteral("%1 at %2: %3").arg(boundary).arg(offset).arg(piece)));
            }
        }
    }

    // Selecting everything gives a client the bounds 0 and 3, and the text read between them must
    // still be masked.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->selectionCount(), 1);
    int from = -1;
    int to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(from, 0);
    QCOMPARE(to, length);
    QVERIFY(!holdsSecret(text->text(from, to)));
}

void tst_passwordaccess::boxEventsCarryOnlyTheMask_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<Action>("action");
    // The inserted and removed columns are lengths summed over the events of one action, not
    // numbers of events. In the last row 3, then 3 more over 3 removed, then 3 removed make 6 and
    // 6.
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("after");

    QTest::newRow("typing") << QString() << Type << 3 << 0 << secret;
    QTest::newRow("BackSpace") << secret << BackSpace << 0 << 1 << secret.left(2);
    QTest::newRow("select all, Delete") << secret << SelectAllAndDelete << 0 << 3 << QString();
    QTest::newRow("paste") << QString() << Paste << 3 << 0 << secret;
    // Set from empty, set over a text, then cleared: an insertion, an update, a removal.
    QTest::newRow("setText, clear") << QString() << SetTextAndClear << 6 << 6 << QString();
}

void tst_passwordaccess::boxEventsCarryOnlyTheMask()
{
    QFETCH(QString, before);
    QFETCH(Action, action);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(QString, after);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qUtf8Printable(program.errorString()));
    QWidget *gate = program.Show(QStringLiteral("PassForm"));
    auto *box = control<QLineEdit>(gate, QStringLiteral("Text1"));
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(gate));
    QTest::keyClicks(box, before);
    // Drops what typing the starting text sent, so that the sums below cover the action alone.
    heard.clear();

    switch (action) {
    case Type:
        QTest::keyClicks(box, secret);
        break;
    case BackSpace:
        QTest::keyClick(box, Qt::Key_Backspace);
        break;
    case SelectAllAndDelete:
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        break;
    case Paste:
        QApplication::clipboard()->setText(secret);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // The key click has pasted by now, so the secret need not stay on the clipboard for later
        // rows.
        QApplication::clipboard()->clear();
        break;
    case SetTextAndClear:
        box->setText(secret);
        // The same characters in another order, so holdsSecret() would catch this text too, while
        // the box still sees a change.
        box->setText(QStringLiteral("Z7q"));
        box->clear();
        break;
    }
    QCOMPARE(box->text(), after);

    int insertedLength = 0;
    int removedLength = 0;
    // The secret is looked for in the events of each object, in case another widget repeats it.
    // Only the box's own events must consist of the mask and count towards the sums.
    for (const Heard &h : std::as_const(heard)) {
        for (const QString &carried : {h.inserted, h.removed, h.value})
            QVERIFY2(!holdsSecret(carried), qPrintable(carried));
        if (h.object != box)
            continue;
        // The expected text is as many '#' as were carried, "###" for three characters. An empty
        // text compares equal to an empty mask, so kinds without text pass.
        for (const QString &carried : {h.inserted, h.removed})
            QCOMPARE(carried, QString(carried.size(), u'#'));
        insertedLength += int(h.inserted.size());
        removedLength += int(h.removed.size());
    }
    // Every change still reaches the client, with its length.
    QCOMPARE(insertedLength, inserted);
    QCOMPARE(removedLength, removed);
}

// Guards against masking too much: after the shell's accessibility is installed, an ordinary box
// must still report what is typed.
void tst_passwordaccess::otherBoxesKeepTheirText()
{
    QLineEdit box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    heard.clear();
    QTest::keyClicks(&box, secret);

    QStringList insertions;
    bool caretMoved = false;
    for (const Heard &h : std::as_const(heard)) {
        if (h.object != &box)
            continue;
        if (h.type == QAccessible::TextInserted)
            insertions.append(h.inserted);
        caretMoved = caretMoved || h.type == QAccessible::TextCaretMoved;
    }
    // One insertion per key, in the order typed; a single event carrying "q7Z" would fail here.
    QCOMPARE(insertions, QStringList({"q", "7", "Z"}));
    QVERIFY(caretMoved);
}

QTEST_MAIN(tst_passwordaccess)
#include "tst_passwordaccess.moc"
