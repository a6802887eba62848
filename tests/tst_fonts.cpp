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
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("classicFamily");
    QTest::newRow("regular") << shell::msSansSerif(false) << QStringLiteral("MS Sans Serif");
    QTest::newRow("bold") << shell::msSansSerif(true) << QStringLiteral("MS Sans Serif");
    QTest::newRow("narrow") << shell::arialNarrow(9.75) << QStringLiteral("Arial Narrow");
}

void tst_fonts::namedFaceIsTheOneTheClassicNameEndsOn()
{
    QFETCH(QFont, font);
    QFETCH(QString, classicFamily);
    QFont classic(font);
    classic.setFamily(classicFamily);
    const QFontInfo chosen(classic);
    const QFontInfo named(font);
    QCOMPARE(named.family(), chosen.family());
    QCOMPARE(named.styleName(), chosen.styleName());
    QCOMPARE(named.pixelSize(), chosen.pixelSize());
    QCOMPARE(named.bold(), chosen.bold());
}

QTEST_MAIN(tst_fonts)
#include "tst_fonts.moc"
