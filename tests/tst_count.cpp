/*
 * Holds countFiles to the answers of listFiles on the same folder, in the number of files and in
 * the way of failing. The first test builds a temporary folder from a row's coded entries, then
 * compares the count with the row's number and with the size of the listing. The second points
 * both functions at a path that cannot be listed and compares their failures field by field. Each
 * row works in a fresh QTemporaryDir, so rows share no state.
 */
#include "FileBytes.h"
#include "store/Count.h"
#include "store/Diary.h"
#include "store/Listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace store;

// The add screen numbers the next day file by this count: it must be the reader's ListCount,
// whatever else lies in the archive.
class tst_count : public QObject
{
    Q_OBJECT

private slots:
    void countIsTheListingsSize_data();
    void countIsTheListingsSize();
    void countFailsWhereTheListingFails_data();
    void countFailsWhereTheListingFails();
};

void tst_count::countIsTheListingsSize_data()
{
    // Each entry: "f name" a file, "d name" a folder, "l target>name" a link, "p name" a pipe,
    // "x hex" a file whose name is those bytes.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("empty") << QStringList() << qint64(0);
    QTest::newRow("day files") << QStringList{"f 001. 01.04.2012", "f 002. 02.04.2012", "f note"}
                               << qint64(3);
    QTest::newRow("hidden names") << QStringList{"f 001. 01.04.2012", "f .lock", "f .saving.x"}
                                  << qint64(1);
    QTest::newRow("folders") << QStringList{"f 001. 01.04.2012", "d 002. 02.04.2012", "d .hidden"}
                             << qint64(1);
    QTest::newRow("names outside Windows-1251")
        << QStringList{"f 001. 😀 日記", "f 002. Дневник"} << qint64(2);
#ifdef Q_OS_UNIX
    // Two of these count: the plain file and the link that leads to it. Links to a folder, to
    // nothing or to themselves do not, nor does a link to a file whose own name starts with a dot.
    QTest::newRow("links") << QStringList{"f 001. 01.04.2012",
                                          "d folder",
                                          "l 001. 01.04.2012>to a file",
                                          "l folder>to a folder",
                                          "l gone>to nothing",
                                          "l loop>loop",
                                          "l 001. 01.04.2012>.hidden link"}
                           << qint64(2);
    QTest::newRow("pipes") << QStringList{"f 001. 01.04.2012", "p pipe", "l pipe>to a pipe"}
                           << qint64(1);
    // The bytes after each number are not valid UTF-8: a lone ff, the overlong form c0 af, and the
    // encoded surrogate ed a0 80. Only the plainly named file counts.
    QTest::newRow("names that are no UTF-8")
        << QStringList{"f 001. 01.04.2012", "x 30303220ff", "x 303033c0af", "x 303034eda080"}
        << qint64(1);
#endif
}

void tst_count::countIsTheListingsSize()
{
    QFETCH(QStringList, entries);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    for (const QString &entry : entries) {
        const QString what = entry.mid(2);
        // Section -1 is the part after the last '>', or the whole text if there is none, so links
        // and the other kinds share this line.
        const QString path = dir.filePath(what.section(u'>', -1));
        switch (entry.at(0).unicode()) {
        case 'f':
            writeBytes(path, "x\r\n");
            break;
        case 'd':
            QVERIFY(QDir(dir.path()).mkdir(what));
            break;
#ifdef Q_OS_UNIX
        case 'l':
            QVERIFY(QFile::link(what.section(u'>', 0, 0), path));
            break;
        case 'p':
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case 'x': {
            // The path is put together as bytes and handed to open(), because a QString could not
            // carry an invalid UTF-8 name unchanged to the disk.
            const QByteArray raw
                = QFile::encodeName(dir.path()) + '/' + QByteArray::fromHex(what.toLatin1());
            const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            ::close(fd);
            break;
        }
#endif
        default:
            QFAIL(qUtf8Printable(entry));
        }
    }
    const Count count = countFiles(dir.path());
    QVERIFY(count.ok);
    QCOMPARE(count.files, expected);
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    // The fixed number alone would let both functions drift apart in step with a wrong row; this
    // ties the count to the listing itself.
    QCOMPARE(count.files, qint64(listing.names.size()));
}

void tst_count::countFailsWhereTheListingFails_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::newRow("no folder") << "none";
    QTest::newRow("a file in its place") << "file";
#ifdef Q_OS_UNIX
    QTest::newRow("folder that cannot be read") << "unreadable";
#endif
}

void tst_count::countFailsWhereTheListingFails()
{
    QFETCH(QString, setUp);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QString folder = dir.filePath(QStringLiteral("archive"));
    if (setUp == QLatin1String("file")) {
        writeBytes(folder, "x");
    } else if (setUp == QLatin1String("unreadable")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("archive")));
        writeBytes(folder + QStringLiteral("/001. 01.04.2012"), "x\r\n");
        // Write and execute without read: the folder can be entered, but its names cannot be
        // listed.
        QVERIFY(QFile::setPermissions(folder, QFile::WriteOwner | QFile::ExeOwner));
        // A user such as root reads the folder whatever its mode, and then there is no failure to
        // compare.
        if (QFileInfo(folder).isReadable())
            QSKIP("the permissions do not hold for this user");
    }
    const Count count = countFiles(folder);
    const Listing listing = listFiles(folder);
    // Read permission comes back before the checks, as a failing QVERIFY returns at once and
    // QTemporaryDir could not empty a folder it cannot list.
    if (setUp == QLatin1String("unreadable"))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!listing.ok);
    QVERIFY(!count.ok);
    QCOMPARE(count.failure.kind, listing.failure.kind);
    QCOMPARE(count.failure.error, listing.failure.error);
    QCOMPARE(count.failure.path, listing.failure.path);
}

QTEST_MAIN(tst_count)
#include "tst_count.moc"
