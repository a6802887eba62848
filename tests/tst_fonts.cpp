#include "shell/Controls.h"

#include <QApplication>
#include <QFontInfo>
#include <QTest>

// The screens name their face directly where the system lacks the classic one; the face must be
// the one the font database settles on for the classic name, or every screen would change.
class tst_fonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namedFaceIsTheOneTheClassicNameEndsOn_data();
    void namedFaceIsTheOneTheClassicNameEndsOn();
};

void tst_fonts::initTestCase()
{
    shell::installFontSubstitutes();
}

void tst_fonts::namedFaceIsTheOneTheClassicNameEndsOn_data()
{
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << false;
    QTest::newRow("bold") << true;
}

void tst_fonts::namedFaceIsTheOneTheClassicNameEndsOn()
{
    QFETCH(bool, bold);
    QFont classic(QStringLiteral("MS Sans Serif"));
    classic.setPointSizeF(8.25);
    classic.setBold(bold);
    const QFontInfo chosen(classic);
    const QFontInfo named(shell::msSansSerif(bold));
    QCOMPARE(named.family(), chosen.family());
    QCOMPARE(named.styleName(), chosen.styleName());
    QCOMPARE(named.pixelSize(), chosen.pixelSize());
    QCOMPARE(named.bold(), chosen.bold());
}

QTEST_MAIN(tst_fonts)
#include "tst_fonts.moc"
