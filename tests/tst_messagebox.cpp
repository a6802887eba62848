/*
 * Checks the message and question boxes of the platform layer: where the buttons stand, which
 * palette and font the boxes have, and which answers count as yes. The button order is tried under
 * a style that reports a chosen desktop's layout, so all four can be tested on one system. The
 * blocking question is answered by a timer queued before the call. Style and font belong to the
 * whole application, so cleanup() sets them back after every test.
 */
#include "platform/Platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A desktop's theme as the button box meets it: its preferred order of the buttons.
class DesktopOrder : public QProxyStyle
{
public:
    // Builds its own base style from the name, so it does not depend on the current style object,
    // which QApplication::setStyle() deletes when this one is installed.
    DesktopOrder(const QString &base, int layout)
        : QProxyStyle(base)
        , m_layout(layout)
    {}

    int styleHint(StyleHint hint,
                  const QStyleOption *option,
                  const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        // QDialogButtonBox asks for this hint to arrange its buttons; all other hints come from
        // the base style.
        if (hint == SH_DialogButtonLayout)
            return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    int m_layout;
};

// Compares the whole text, so a mnemonic's `&` would count as part of it. Gives null if no button
// matches.
QAbstractButton *button(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *candidate : box->buttons()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Answers the next question by a click on the button of that text, or by Escape.
void answerWith(const QString &text)
{
    // The timer fires once the question runs its event loop, when the box is already the active
    // modal widget. Looked up directly, there would be no box yet.
    QTimer::singleShot(0, [text] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Escape);
        else
            button(box, text)->click();
    });
}

} // namespace

class tst_messagebox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void questionPutsYesBeforeNoOnEveryDesktop_data();
    void questionPutsYesBeforeNoOnEveryDesktop();
    void boxesKeepTheProgramsPaletteAndFont_data();
    void boxesKeepTheProgramsPaletteAndFont();
    void onlyYesAnswersTrue_data();
    void onlyYesAnswersTrue();

private:
    QString m_style;
};

void tst_messagebox::init()
{
    // The name is kept and not a pointer, as the style object is deleted when a test installs
    // another.
    m_style = QApplication::style()->name();
    platform::resetHooks();
}

void tst_messagebox::cleanup()
{
    QApplication::setStyle(m_style);
    QApplication::setFont(QFont());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_messagebox::questionPutsYesBeforeNoOnEveryDesktop_data()
{
    QTest::addColumn<int>("layout");
    QTest::newRow("Windows") << int(QDialogButtonBox::WinLayout);
    QTest::newRow("GNOME") << int(QDialogButtonBox::GnomeLayout);
    QTest::newRow("KDE") << int(QDialogButtonBox::KdeLayout);
    QTest::newRow("macOS") << int(QDialogButtonBox::MacLayout);
}

void tst_messagebox::questionPutsYesBeforeNoOnEveryDesktop()
{
    QFETCH(int, layout);
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new DesktopOrder(m_style, layout));
    const std::unique_ptr<QMessageBox> box
        = platform::questionBoxFor(QStringLiteral("Выйти?"), QStringLiteral("Lumidary"));
    // show() returns at once, unlike exec(), and the buttons have their final places after the box
    // has been laid out and exposed.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QAbstractButton *yes = button(box.get(), QStringLiteral("Да"));
    QAbstractButton *no = button(box.get(), QStringLiteral("Нет"));
    QVERIFY(yes && no);
    // Both positions are mapped to the box, so they can be compared whatever widgets the buttons
    // lie in.
    QCOMPARE_LT(yes->mapTo(box.get(), QPoint()).x(), no->mapTo(box.get(), QPoint()).x());
    // Enter and Escape must both mean no, so a hasty key press does not confirm the question.
    QCOMPARE(box->defaultButton(), no);
    QCOMPARE(box->escapeButton(), no);
}

void tst_messagebox::boxesKeepTheProgramsPaletteAndFont_data()
{
    QTest::addColumn<bool>("question");
    QTest::newRow("message") << false;
    QTest::newRow("question") << true;
}

void tst_messagebox::boxesKeepTheProgramsPaletteAndFont()
{
    QFETCH(bool, question);
    // What a desktop's theme gives the application: its own font.
    QApplication::setFont(QFont(QStringLiteral("Cantarell"), 11));
    const std::unique_ptr<QMessageBox> box
        = question ? platform::questionBoxFor(QStringLiteral("Текст"), QStringLiteral("Lumidary"))
                   : platform::messageBoxFor(QStringLiteral("Текст"),
                                             platform::MsgIcon::Information,
                                             QStringLiteral("Lumidary"));
    // This is the object name Qt gives the label with the text. QMessageBox offers no function to
    // reach that label, so the test depends on the name.
    auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(text);
    QCOMPARE(text->palette().color(QPalette::WindowText),
             QApplication::palette().color(QPalette::WindowText));
    QCOMPARE(box->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Window));
#ifndef Q_OS_WIN
    // The 11 point Cantarell set above must not reach the box, which is to keep 9 point Sans
    // Serif.
    QCOMPARE(text->font().family(), QStringLiteral("Sans Serif"));
    QCOMPARE(text->font().pointSize(), 9);
    for (QAbstractButton *each : box->buttons())
        QCOMPARE(each->font().family(), QStringLiteral("Sans Serif"));
#endif
}

void tst_messagebox::onlyYesAnswersTrue_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Да") << QStringLiteral("Да") << true;
    QTest::newRow("Нет") << QStringLiteral("Нет") << false;
    QTest::newRow("Escape") << QString() << false;
}

void tst_messagebox::onlyYesAnswersTrue()
{
    QFETCH(QString, answer);
    QFETCH(bool, expected);
    // Has to come first, because Ask() does not return until the box has been closed.
    answerWith(answer);
    QCOMPARE(platform::Ask(QStringLiteral("Выйти без сохранения?")), expected);
}

QTEST_MAIN(tst_messagebox)
#include "tst_messagebox.moc"
