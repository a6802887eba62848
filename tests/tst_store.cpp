#include "FileBytes.h"
#include "store/CodePage.h"
#include "store/Diary.h"
#include "store/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace store;

namespace {

const QString today = QStringLiteral("02.04.2012");

QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

} // namespace

class tst_store : public QObject
{
    Q_OBJECT

private slots:
    void newDayFileIsNumberedAfterTheCount_data();
    void newDayFileIsNumberedAfterTheCount();
    void targetIsTodaysFileWhenItExists_data();
    void targetIsTodaysFileWhenItExists();
    void dateCharactersNoFileNameHoldsBecomeDashes();
    void windows1251RoundTripsEveryByte();
    void loadAndSaveRoundTripLeavesBytesAlone_data();
    void loadAndSaveRoundTripLeavesBytesAlone();
    void textOutsideWindows1251IsRefused();
    void listingSkipsHiddenFilesAndFolders();
    void listingSortsNamesByTheirSmallLetters_data();
    void listingSortsNamesByTheirSmallLetters();
    void listingAMissingFolderFails();
    void archiveFolderIsFoundWhateverItsCase();
};

void tst_store::newDayFileIsNumberedAfterTheCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty folder") << 0 << "001. 02.04.2012";
    QTest::newRow("one file") << 1 << "002. 02.04.2012";
    QTest::newRow("nine files") << 9 << "010. 02.04.2012";
    QTest::newRow("ninety-nine files") << 99 << "100. 02.04.2012";
    QTest::newRow("999 files") << 999 << "1000. 02.04.2012";
}

void tst_store::newDayFileIsNumberedAfterTheCount()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (int n = 1; n <= count; ++n)
        writeBytes(dir.filePath(dayFileName(n, QStringLiteral("01.04.2012"))), "x\r\n");

    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names.size(), count);
    const Target target = chooseTarget(dir.path(), listing.names.size(), today);
    QCOMPARE(target.name, expected);
    QVERIFY(!target.exists);
}

void tst_store::targetIsTodaysFileWhenItExists_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("exists");
    QTest::newRow("today's file is the last")
        << QStringList{"001. 01.04.2012", "002. 02.04.2012"} << "002. 02.04.2012" << true;
    QTest::newRow("a file that is no day file counts")
        << QStringList{"001. 01.04.2012", "readme.txt"} << "003. 02.04.2012" << false;
    // 002 was removed: the count fell behind, and 003 is today's file, to be added to.
    QTest::newRow("a removed day file")
        << QStringList{"001. 31.03.2012", "003. 02.04.2012"} << "003. 02.04.2012" << true;
}

void tst_store::targetIsTodaysFileWhenItExists()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (const QString &name : files)
        writeBytes(dir.filePath(name), "x\r\n");
    const Target target = chooseTarget(dir.path(), listFiles(dir.path()).names.size(), today);
    QCOMPARE(target.name, expected);
    QCOMPARE(target.exists, exists);
}

void tst_store::dateCharactersNoFileNameHoldsBecomeDashes()
{
    QCOMPARE(dayFileName(7, QStringLiteral("04/02/12")), QStringLiteral("007. 04-02-12"));
    QCOMPARE(dayFileName(7, QStringLiteral("a\\b:c*d?e\"f<g>h|i")),
             QStringLiteral("007. a-b-c-d-e-f-g-h-i"));
}

void tst_store::windows1251RoundTripsEveryByte()
{
    const QByteArray bytes = allBytes();
    const QString text = decode(bytes);
    QCOMPARE(text.size(), 256);
    QCOMPARE(encode(text), bytes);
    QCOMPARE(decode("\xcf\xf0\xe8\xe2\xe5\xf2 \xb8\xa8"), QStringLiteral("Привет ёЁ"));
    QVERIFY(unencodableCharacters(text).isEmpty());
}

void tst_store::loadAndSaveRoundTripLeavesBytesAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("a day written by save") << QByteArray("[10:00:00]\r\n\xcf\xf0\xe8\r\n\r\n\r\n");
    QTest::newRow("extra line breaks of an older version")
        << QByteArray("[10:00:00]\r\nT1\r\n\r\n\r\n\r\n\r\n");
    QTest::newRow("no final line break") << QByteArray("note");
    QTest::newRow("every byte value") << allBytes() + "\r\n";
}

void tst_store::loadAndSaveRoundTripLeavesBytesAlone()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("note"));
    writeBytes(path, bytes);

    const LoadResult loaded = load(path);
    QVERIFY(loaded.ok);
    QVERIFY(save(path, loaded.text).ok);
    const QByteArray expected = bytes.endsWith("\r\n") ? bytes : bytes + "\r\n";
    QCOMPARE(readBytes(path), expected);
    QVERIFY(save(path, load(path).text).ok);
    QCOMPARE(readBytes(path), expected);
}

void tst_store::textOutsideWindows1251IsRefused()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const QString path = dir.filePath(QStringLiteral("day"));
    writeBytes(path, "old\r\n");

    const SaveResult result = save(path, QStringLiteral("Привет 😀, 中 и снова 😀"));
    QVERIFY(!result.ok);
    QCOMPARE(result.failure.unencodable, QStringLiteral("😀中"));
    QCOMPARE(result.failure.path, QDir::toNativeSeparators(path));
    QCOMPARE(readBytes(path), QByteArray("old\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"day"});
}

void tst_store::listingSkipsHiddenFilesAndFolders()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    writeBytes(dir.filePath(QStringLiteral("002. 02.04.2012")), "b");
    writeBytes(dir.filePath(QStringLiteral("001. 01.04.2012")), "a");
    writeBytes(dir.filePath(QStringLiteral(".hidden")), "h");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("000. folder")));
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, (QStringList{"001. 01.04.2012", "002. 02.04.2012"}));
}

void tst_store::listingSortsNamesByTheirSmallLetters_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("day numbers") << QStringList{
        "010. 01.04.2012",
        "1000. 01.04.2012",
        "009. 01.04.2012"} << QStringList{"009. 01.04.2012", "010. 01.04.2012", "1000. 01.04.2012"};
    QTest::newRow("capitals among small letters")
        << QStringList{"b", "A", "c", "B2"} << QStringList{"A", "b", "B2", "c"};
    // '_' stands between the capitals and the small letters of ASCII.
    QTest::newRow("signs before small letters")
        << QStringList{"a", "_x", "Z"} << QStringList{"_x", "a", "Z"};
    QTest::newRow("Cyrillic") << QStringList{"ёж", "Яблоко", "арбуз", "Ель"}
                              << QStringList{"арбуз", "Ель", "Яблоко", "ёж"};
    QTest::newRow("a beginning before its longer names")
        << QStringList{"abcde", "abcd", "abc"} << QStringList{"abc", "abcd", "abcde"};
    QTest::newRow("alike for four characters")
        << QStringList{"0001x", "0001a", "00010"} << QStringList{"00010", "0001a", "0001x"};
}

void tst_store::listingSortsNamesByTheirSmallLetters()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    for (const QString &name : std::as_const(names))
        writeBytes(dir.filePath(name), "x\r\n");
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, expected);
}

void tst_store::listingAMissingFolderFails()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    const Listing listing = listFiles(archiveFolder(dir.path()));
    QVERIFY(!listing.ok);
    QVERIFY(listing.failure.path.endsWith(QDir::toNativeSeparators("date/Notes/archive")));
}

void tst_store::archiveFolderIsFoundWhateverItsCase()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("date/NOTES/Archive")));
    QCOMPARE(archiveFolder(dir.path()), dir.filePath(QStringLiteral("date/NOTES/Archive")));
    QCOMPARE(resolveCaseless(dir.path(), QStringLiteral("date/notes/archive")),
             archiveFolder(dir.path()));
    QCOMPARE(noteFile(dir.path()), dir.filePath(QStringLiteral("date/NOTES/note")));
}

QTEST_GUILESS_MAIN(tst_store)
#include "tst_store.moc"
