#pragma once

// The rotation cases shared by the decoder and encoder tests.

#include <QPoint>
#include <QSize>
#include <QtTest>

namespace quarterturns {

// Columns turns, size and marked: a 64x48 source with its top-left corner marked, turned
// clockwise by that many quarter turns, gives a picture of that size with the mark there.
inline void addRows()
{
    QTest::addColumn<int>("turns");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("marked");
    QTest::newRow("0") << 0 << QSize(64, 48) << QPoint(2, 2);
    QTest::newRow("1") << 1 << QSize(48, 64) << QPoint(45, 2);
    QTest::newRow("2") << 2 << QSize(64, 48) << QPoint(61, 45);
    QTest::newRow("3") << 3 << QSize(48, 64) << QPoint(2, 61);
}

} // namespace quarterturns
