#include "platform/Platform.h"
#include "shell/Application.h"
#include "shell/Controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

// The portable folder carries the faces the screens are drawn with, for desktops that lack them.
// Here the system offers DejaVu alone, as a minimal desktop does: the program's folder holds the
// Liberation faces in fonts/, and the very first paint of the process must draw with them.
class tst_folderfonts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstPaintDrawsWithTheFolderFaces_data();
    void firstPaintDrawsWithTheFolderFaces();

private:
    QTemporaryDir m_programFolder;
    QHash<QString, QString> m_drawnWith;
};

namespace {

const QString systemLiberation = QStringLiteral("/usr/share/fonts/truetype/liberation/");

// What each font was matched to while the widget painted.
class FaceProbe : public QWidget
{
public:
    FaceProbe(const QHash<QString, QFont> &fonts, QHash<QString, QString> &drawnWith)
        : m_fonts(fonts)
        , m_drawnWith(drawnWith)
    {
        resize(200, 60);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (auto it = m_fonts.cbegin(); it != m_fonts.cend(); ++it) {
            painter.setFont(it.value());
            painter.drawText(rect(), QStringLiteral("Добавить запись"));
            const QFontInfo info(painter.font());
            m_drawnWith.insert(it.key(), info.family() + u'/' + info.styleName());
        }
    }

private:
    QHash<QString, QFont> m_fonts;
    QHash<QString, QString> &m_drawnWith;
};

} // namespace

void tst_folderfonts::initTestCase()
{
    QVERIFY2(m_programFolder.isValid(), qPrintable(m_programFolder.errorString()));
    const QString fonts = m_programFolder.filePath(QStringLiteral("fonts"));
    QVERIFY(QDir().mkpath(fonts));
    for (const QString &face : {QStringLiteral("LiberationSans-Regular.ttf"),
                                QStringLiteral("LiberationSans-Bold.ttf"),
                                QStringLiteral("LiberationSansNarrow-Regular.ttf")}) {
        if (!QFile::exists(systemLiberation + face))
            QSKIP("Debian's fonts-liberation is not installed");
        QVERIFY(QFile::copy(systemLiberation + face, fonts + u'/' + face));
    }
    // Beside the faces, as the folder ships them: a licence is no face.
    QFile licence(fonts + QStringLiteral("/fonts-liberation.copyright"));
    QVERIFY(licence.open(QIODevice::WriteOnly));
    licence.write("License: GPL-2 with a font exception\n");
    licence.close();
    platform::hooks().appPath = m_programFolder.path();

    // As main() does: the list is read on the pool while the first screen is built and painted.
    const shell::FontListReading reading;
    FaceProbe probe({{QStringLiteral("regular"), shell::msSansSerif(false)},
                     {QStringLiteral("bold"), shell::msSansSerif(true)},
                     {QStringLiteral("narrow"), shell::arialNarrow(9.75)}},
                    m_drawnWith);
    probe.grab();
}

void tst_folderfonts::cleanupTestCase()
{
    platform::resetHooks();
}

void tst_folderfonts::firstPaintDrawsWithTheFolderFaces_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<QString>("face");
    QTest::newRow("screens") << "regular"
                             << "Liberation Sans/Regular";
    QTest::newRow("credits and clock") << "bold"
                                       << "Liberation Sans/Bold";
    QTest::newRow("after saving") << "narrow"
                                  << "Liberation Sans Narrow/Regular";
}

void tst_folderfonts::firstPaintDrawsWithTheFolderFaces()
{
    QFETCH(QString, font);
    QFETCH(QString, face);
    QCOMPARE(m_drawnWith.value(font), face);
}

int main(int argc, char *argv[])
{
    // The system's fonts as fontconfig lists them, DejaVu alone, set before the application
    // reads fontconfig's configuration.
    QTemporaryDir config;
    if (!config.isValid())
        qFatal("no folder for fontconfig's configuration: %s", qPrintable(config.errorString()));
    const QString file = config.filePath(QStringLiteral("fonts.conf"));
    QFile conf(file);
    if (!conf.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file));
    conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
               "  <cachedir>"
               + QFile::encodeName(config.filePath(QStringLiteral("cache")))
               + "</cachedir>\n"
                 "</fontconfig>\n");
    conf.close();
    qputenv("FONTCONFIG_FILE", QFile::encodeName(file));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_folderfonts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folderfonts.moc"
