#include "ProgramFixture.h"

#include "shell/Application.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTest>

class tst_artwork : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void artworkShowsWholeInItsColours_data();
    void artworkShowsWholeInItsColours();
};

void tst_artwork::cleanup()
{
    ProgramFixture::checkNoScreenLeft();
}

void tst_artwork::artworkShowsWholeInItsColours_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QSize>("size");

    QTest::newRow("banner") << "banner" << QSize(265, 73);
    QTest::newRow("window icon") << "icon" << QSize(64, 64);
}

// Both are stored as bare pixels of a known size: a file of another size shows nothing, and one
// read in another byte order shows other colours.
void tst_artwork::artworkShowsWholeInItsColours()
{
    QFETCH(QString, what);
    QFETCH(QSize, size);

    ProgramFixture program;
    QVERIFY2(program.isValid(), qPrintable(program.errorString()));
    QWidget *menu = program.Show(QStringLiteral("Form1"));
    QVERIFY(menu);
    QImage image;
    if (what == QLatin1String("banner")) {
        image = menu->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().toImage();
    } else {
        shell::setWindowIconAfterFirstFrame(nullptr);
        image = QApplication::windowIcon().pixmap(size).toImage();
    }
    QCOMPARE(image.size(), size);
    image = image.convertToFormat(QImage::Format_ARGB32);

    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    }
    QVERIFY2(colours.size() > 4, qPrintable(QString::number(colours.size())));
    // The banner's gradient and the diary's cover are dark blue; the icon stands on nothing.
    const QRgb blue = image.pixel(what == QLatin1String("banner") ? 2 : 32, 6);
    QCOMPARE(qAlpha(blue), 255);
    QVERIFY2(qBlue(blue) > 2 * qRed(blue), qPrintable(QString::number(blue, 16)));
    QCOMPARE(qAlpha(image.pixel(0, 0)), what == QLatin1String("banner") ? 255 : 0);
}

QTEST_MAIN(tst_artwork)
#include "tst_artwork.moc"
