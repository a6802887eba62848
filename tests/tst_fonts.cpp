#include "shell/Controls.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTest>

// The screens name their face directly where the system lacks the classic one; the face must be
// the one the font database settles on for the classic name, or every screen would change. Where
// Windows has the classic design as TrueType, the screens take that instead.
class tst_fonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void namedFaceIsTheOneTheClassicNameEndsOn_data();
    void namedFaceIsTheOneTheClassicNameEndsOn();
    void screensFaceDrawsEveryGlyphAtEveryScale();
};

namespace {

bool hasTrueTypeClassicFace()
{
#ifdef Q_OS_WIN
    return QFontDatabase::hasFamily(QStringLiteral("Microsoft Sans Serif"));
#else
    return false;
#endif
}

} // namespace

void tst_fonts::initTestCase()
{
    shell::installFontSubstitutes();
}

void tst_fonts::namedFaceIsTheOneTheClassicNameEndsOn_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("classicFamily");
    if (!hasTrueTypeClassicFace()) {
        QTest::newRow("regular") << shell::msSansSerif(false) << QStringLiteral("MS Sans Serif");
        QTest::newRow("bold") << shell::msSansSerif(true) << QStringLiteral("MS Sans Serif");
    }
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

void tst_fonts::screensFaceDrawsEveryGlyphAtEveryScale()
{
#ifdef Q_OS_WIN
    if (!hasTrueTypeClassicFace())
        QSKIP("no TrueType face of the classic design here: the screens keep the classic name");
#endif
    // Texts of the screens: a bitmap face left out the exclamation marks.
    const QString texts
        = QStringLiteral("Hello! ?! Наверное, стоит всё же определиться! "
                         "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ абвгдеёжзийклмнопрстуфхцчшщъыьэюя "
                         "0123456789.,:;()[]«»—-");
    for (const bool bold : {false, true}) {
        const QFont font = shell::msSansSerif(bold);
        const QFontInfo info(font);
        QVERIFY2(QFontDatabase::isSmoothlyScalable(info.family(), info.styleName()),
                 qUtf8Printable(info.family()));
        const QFontMetrics metrics(font);
        for (const QChar c : texts)
            QVERIFY2(metrics.inFont(c), qUtf8Printable(info.family() + u' ' + c));
    }
}

QTEST_MAIN(tst_fonts)
#include "tst_fonts.moc"
