/*
 * Compares sortListed() with a plain std::sort that asks compareListed() about each pair, over
 * chosen names and over thousands of random ones. That shows the two agree but not that the order
 * is right, so the rows of addListedOrderRows() fix the order itself. listFiles() is then run on
 * real folders and must return the names in that order, without folders or hidden files.
 */
#include "ListedOrders.h"

#include "store/Diary.h"
#include "store/Listing.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace store;

namespace {

// The order one comparison at a time gives: what sortListed() must match however it gets there.
QStringList comparedOneByOne(QStringList names)
{
    // compareListed() is negative when its first name comes first. The test has to be "< 0", as
    // std::sort needs a strict order in which no name comes before itself.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return compareListed(a, b) < 0;
    });
    return names;
}

} // namespace

// The sorting tests work on lists in memory, the listing tests on files in a temporary folder of
// their own.
class tst_listing : public QObject
{
    Q_OBJECT

private slots:
    void sortAgreesWithTheComparison_data();
    void sortAgreesWithTheComparison();
    void sortAgreesOnManyMixedNames();
    void listingIsInTheListedOrder_data();
    void listingIsInTheListedOrder();
    void listingHoldsTheFolderFilesAlone();
};

void tst_listing::sortAgreesWithTheComparison_data()
{
    QTest::addColumn<QStringList>("names");
    // Digits against the signs just below and above them ('/' and ':'), and against letters.
    QTest::newRow("digits among signs") << QStringList{"a:", "a1", "a/", "a9", "a", "a0", "aa"};
    // The empty name is among these, so the sort must cope with a name that has no first
    // character.
    QTest::newRow("zeros alone") << QStringList{"0", "00", "", "000x", "0x", "x0", "x00", "x"};
    // The value 1 is written in three ways and 999 in two, so the digits alone do not settle the
    // order and the rest of the rule has to.
    QTest::newRow("runs of equal value")
        << QStringList{"1. x", "001. x", "01. x", "1000. x", "0999. x", "999. y"};
    // Both long runs have more than the 20 digits an unsigned 64-bit number can hold, so turning
    // them into such a number would overflow.
    QTest::newRow("a run longer than any number")
        << QStringList{"100000000000000000000000", "9", "99999999999999999999999", "x9"};
    QTest::newRow("capitals and Cyrillic")
        << QStringList{"Ёж", "ёж", "Яблоко", "яблоко", "арбуз", "ABC", "abc", "Abc", "_x", "Z"};
    // As plain text 1000 would come before 999, because 1 is less than 9. By value it comes after.
    QTest::newRow("day files past 999") << QStringList{store::dayFileName(1000, "01.01.2015"),
                                                       store::dayFileName(999, "31.12.2014"),
                                                       store::dayFileName(100, "01.01.2012"),
                                                       store::dayFileName(1001, "02.01.2015"),
                                                       store::dayFileName(10, "01.01.2011")};
    // Names alike for their first eight characters (the first part of the key the sort looks at)
    // and beyond, and shorter names that begin the longer ones.
    QTest::newRow("alike at the start") << QStringList{"abcdefgh0",
                                                       "abcdefgh",
                                                       "abcdefg",
                                                       "abcdefghi",
                                                       "abcdefgh00",
                                                       "abcd",
                                                       "abcdefghijklmnop1",
                                                       "abcdefghijklmnop",
                                                       "abcdefghijklmnop0",
                                                       "1234. 02.01",
                                                       "1234. 01.02",
                                                       "1234. 01.01",
                                                       "1234.",
                                                       "1234"};
    QTest::newRow("none") << QStringList();
}

void tst_listing::sortAgreesWithTheComparison()
{
    QFETCH(QStringList, names);
    const QStringList expected = comparedOneByOne(names);
    QStringList sorted = names;
    sortListed(sorted);
    QCOMPARE(sorted, expected);
    // The same names from the other end must reach the order already computed. This catches a sort
    // whose result depends on how the names came in, as when two different names are taken for
    // equal.
    std::reverse(names.begin(), names.end());
    sortListed(names);
    QCOMPARE(names, expected);
}

void tst_listing::sortAgreesOnManyMixedNames()
{
    // Short names of the characters where the order has its turns, so that most pairs meet.
    const QString alphabet = QStringLiteral("0019aAzZ._ :/Яяё");
    // The fixed seed gives the same 4000 names in every run, so a failure can be repeated.
    QRandomGenerator random(19);
    QStringList names;
    for (int n = 0; n < 4000; ++n) {
        QString name;
        // The length is drawn once for each name, from 0 to 6. About one name in seven is
        // therefore empty, and duplicates are sorted along with the rest. The zero stands twice
        // among the 16 characters of the alphabet, which makes runs of zeros more frequent.
        for (int length = random.bounded(7); length > 0; --length)
            name += alphabet.at(random.bounded(int(alphabet.size())));
        names << name;
    }
    const QStringList expected = comparedOneByOne(names);
    sortListed(names);
    QCOMPARE(names, expected);
}

void tst_listing::listingIsInTheListedOrder_data()
{
    addListedOrderRows();
}

void tst_listing::listingIsInTheListedOrder()
{
    QFETCH(QStringList, order);
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    for (const QString &name : std::as_const(order)) {
        // The file is created empty and closed at the end of each turn, since its name is all that
        // matters.
        QFile file(dir.filePath(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qUtf8Printable(file.errorString()));
    }
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, order);

    // However the names arrive, the order stays the same.
    QStringList reversed(order.crbegin(), order.crend());
    sortListed(reversed);
    QCOMPARE(reversed, order);
}

void tst_listing::listingHoldsTheFolderFilesAlone()
{
    QTemporaryDir dir;
    QVERIFY2(dir.isValid(), qUtf8Printable(dir.errorString()));
    const QStringList files{"002. x", "1000. x", "B", "a", "Ёж"};
    // The hidden file is created but is not in files, so the comparison below fails if it is
    // listed.
    for (const QString &name : files + QStringList{".hidden"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // This name begins with a lower number than "002. x", so a listing that took folders in would
    // differ from the expected names.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("001. folder")));
    const Listing listing = listFiles(dir.path());
    QVERIFY(listing.ok);
    QCOMPARE(listing.names, comparedOneByOne(files));

    // A folder that cannot be found is told by ok, not by the empty list of names alone.
    const Listing missing = listFiles(dir.filePath(QStringLiteral("gone")));
    QVERIFY(!missing.ok);
    QVERIFY(missing.names.isEmpty());
}

QTEST_GUILESS_MAIN(tst_listing)
#include "tst_listing.moc"
