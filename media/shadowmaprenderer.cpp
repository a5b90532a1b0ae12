/*
 * Draws recent gaze points as overlapping soft discs on an image. render() collects the points,
 * gridCells() sorts them into squares, and the fullest square sets through discAlpha() how dark
 * one disc may be.
 */
#include "shadowmaprenderer.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

ShadowMapRenderer::ShadowMapRenderer(NumericTableCSV *table, int frameCount, QObject *parent)
    : SlidingRenderer(frameCount, table, parent)
{ }

QVector<QVector<QPoint>> ShadowMapRenderer::gridCells(const QVector<QPoint> &points,
                                                      const QSize &size)
{
    const int width = size.width();
    const int height = size.height();
    // Rounded up so that a partly covered border cell counts: 250 pixels give 3 columns.
    const int columns = int(std::ceil(width / double(cellSize)));
    const int rows = int(std::ceil(height / double(cellSize)));
    QVector<QVector<QPoint>> cells(qMax(0, columns * rows));
    for (const QPoint &p : points) {
        // A point exactly on the far border passes here; at x = 300 in an image 300 wide it falls
        // in column 3 of 0 to 2 and is dropped below.
        if (p.x() < 0 || p.x() > width || p.y() < 0 || p.y() > height)
            continue;
        const int column = p.x() / cellSize;
        const int row = p.y() / cellSize;
        // Checked apart: a point on the right border must not wrap into the next row.
        if (column < columns && row < rows)
            cells[column + row * columns].append(p);
    }
    return cells;
}

// The more points share a cell, the fainter each disc: 1 point gives 255, 4 give 63.
int ShadowMapRenderer::discAlpha(int maxCount)
{
    if (maxCount <= 0)
        return 0;
    return int(1.0f / float(maxCount) * 255.0f);
}

void ShadowMapRenderer::render(QImage *image, int row)
{
    if (!image || image->isNull() || !table() || row < 1)
        return;
    const int trail = trailLength();
    QVector<QPoint> points;
    // Walks from the newest row back to row 0 or until the trail is full.
    for (int r = row; r >= 0 && points.size() < trail; --r)
        points.append(point(QStringLiteral("X_px"), QStringLiteral("Y_px"), r));

    const QVector<QVector<QPoint>> cells = gridCells(points, image->size());
    int maxCount = 0;
    for (const auto &cell : cells)
        maxCount = std::max(maxCount, int(cell.size()));
    const int alpha = discAlpha(maxCount);
    if (alpha == 0)
        return;

    QPainter painter(image);
    painter.setPen(Qt::NoPen);
    for (const auto &cell : cells) {
        // Discs are laid over each other, so their darkness adds up where points are close.
        for (const QPoint &p : cell) {
            QRadialGradient gradient(p, discRadius);
            gradient.setColorAt(0, QColor(0, 0, 0, alpha));
            gradient.setColorAt(1, QColor(0, 0, 0, 0));
            painter.setBrush(gradient);
            painter.drawEllipse(p, discRadius, discRadius);
        }
    }
}
