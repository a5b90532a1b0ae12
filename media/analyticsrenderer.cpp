/*
 * Gives renderers access to table cells: value() reads a number, or 0 without a table, and pixel()
 * and point() turn such numbers into coordinates through truncatedPixel().
 */
#include "analyticsrenderer.h"

#include "numerictablecsv.h"

#include <cmath>

namespace {
// Far outside any frame, well inside int.
constexpr double pixelLimit = 1.0e6;
} // namespace

AnalyticsRenderer::AnalyticsRenderer(NumericTableCSV *table, QObject *parent)
    : QObject(parent), m_table(table)
{ }

double AnalyticsRenderer::value(const QString &column, int row) const
{
    return m_table ? m_table->doubleValueAt(column, row) : 0.0;
}

int AnalyticsRenderer::truncatedPixel(double value)
{
    // Tested first because NaN has no order for qBound to use. -3.7 gives -3, and 2e6 gives
    // 1000000.
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::trunc(qBound(-pixelLimit, value, pixelLimit)));
}

int AnalyticsRenderer::pixel(const QString &column, int row) const
{
    return truncatedPixel(value(column, row));
}

QPoint AnalyticsRenderer::point(const QString &xColumn, const QString &yColumn, int row) const
{
    return QPoint(pixel(xColumn, row), pixel(yColumn, row));
}
