#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class NumericTableCSV;
class QImage;

// Draws one row of a table onto a frame that a frame viewer has just fetched.
//
// Threading: render() runs on a worker of Qt's global thread pool inside the viewer's
// frame fetch, one frame at a time per renderer. The viewer replaces the table (setTable)
// only while no fetch of it runs; the table is not owned. The renderers' length setters
// may run on the GUI thread during a fetch: those values are atomics, and a new value
// takes effect on the next frame drawn at the latest.
class AnalyticsRenderer : public QObject
{
    Q_OBJECT

public:
    AnalyticsRenderer(NumericTableCSV *table, QObject *parent = nullptr);

    // Draws row of the table on image in place; nothing for a null image or no table.
    virtual void render(QImage *image, int row) = 0;

    NumericTableCSV *table() const { return m_table; }
    void setTable(NumericTableCSV *table) { m_table = table; }

protected:
    double value(const QString &column, int row) const;
    // A table value as a pixel coordinate, truncated toward zero. Values that are not
    // numbers read as 0 and values far outside any frame are clamped, so that converting
    // them to int stays defined.
    int pixel(const QString &column, int row) const;
    QPoint point(const QString &xColumn, const QString &yColumn, int row) const;
    static int truncatedPixel(double value);

private:
    NumericTableCSV *m_table = nullptr;
};
