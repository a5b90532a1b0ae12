/*
 * Paints one row's landmarks on a QImage, reading each point's coordinates from the table by
 * column name.
 */
#include "facepointsrenderer.h"

#include "overlaystyle.h"

#include <QImage>
#include <QPainter>

#include <cmath>

FacePointsRenderer::FacePointsRenderer(NumericTableCSV *table, QObject *parent)
    : AnalyticsRenderer(table, parent)
{ }

void FacePointsRenderer::render(QImage *image, int row)
{
    if (!image || image->isNull() || !table())
        return;
    QPainter painter(image);
    painter.setBrush(Qt::white);
    painter.setPen(overlayPen(faceOverlayColor(), 4));
    for (int i = 0; i < pointCount; ++i) {
        const double x = value(QStringLiteral("x%1").arg(i), row);
        const double y = value(QStringLiteral("y%1").arg(i), row);
        // A point with a NaN or infinite coordinate is left out by itself; the others are still
        // drawn, at sub-pixel positions.
        if (std::isfinite(x) && std::isfinite(y))
            painter.drawEllipse(QPointF(x, y), 4.0, 4.0);
    }
}
