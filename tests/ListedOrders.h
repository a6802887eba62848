#pragma once

#include "store/Diary.h"

#include <QStringList>
#include <QTest>

// Names of an archive in the order the reader lists them, past day file 999 too: the rows of a
// table whose one column is "order".
inline void addListedOrderRows()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("three digits") << QStringList{
        "001. 01.01.2012", "099. 09.04.2012", "100. 10.04.2012", "999. 24.09.2014"};
    QTest::newRow("past 999") << QStringList{"099. 09.04.2012",
                                             "100. 10.04.2012",
                                             "101. 11.04.2012",
                                             "999. 24.09.2014",
                                             "1000. 25.09.2014",
                                             "1001. 26.09.2014",
                                             "10000. 01.01.2040"};
    QTest::newRow("equal numbers, dates by value")
        << QStringList{"005. 01.02.2013", "005. 02.01.2012", "005. 9.1.2012", "005. 10.1.2012"};
    QTest::newRow("equal values, the plain order")
        << QStringList{"001. x", "01. x", "1. x", "1000. x"};
    QTest::newRow("not day files") << QStringList{"001. 01.01.2012",
                                                  "2. copy",
                                                  "1000. 25.09.2014",
                                                  "abc",
                                                  "notes 9",
                                                  "notes 10",
                                                  "readme",
                                                  "Zeta",
                                                  "ёлка"};
#ifndef Q_OS_WIN
    // Names one file system can hold side by side and another cannot.
    QTest::newRow("capitals, the plain order") << QStringList{"ABC", "Abc", "abc", "abd"};
#endif
    QTest::newRow("a run longer than any number")
        << QStringList{"9", "99999999999999999999999", "100000000000000000000000"};

    // Every day file below 1000 stands where the plain order of names puts it.
    QStringList days;
    for (int day = 1; day <= 999; day += 7)
        days << store::dayFileName(day, QStringLiteral("%1.05.2013").arg(day % 28 + 1));
    QStringList plain = days;
    plain.sort();
    QCOMPARE(plain, days);
    QTest::newRow("below 1000, as in plain order") << days;
}
