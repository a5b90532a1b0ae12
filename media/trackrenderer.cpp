/*
 * Draws the gaze path backwards from the given row, one line per pair of neighbouring rows.
 */
#include "trackrenderer.h"

#include "overlaystyle.h"

#include <QImage>
#include <QPainter>

TrackRenderer::TrackRenderer(NumericTableCSV *table, int frameCount, QObject *parent)
    : SlidingRenderer(frameCount, table, parent)
{ }

// For a trail of 100, segment 0 gets 255, segment 50 gets 127 and segment 99 gets 2.
int TrackRenderer::segmentAlpha(int i, int trailLength)
{
    return int((1.0f - float(i) / float(trailLength)) * 255.0f);
}

void TrackRenderer::render(QImage *image, int row)
{
    if (!image || image->isNull() || !table() || row < 1)
        return;
    const int trail = trailLength();
    const QString x = QStringLiteral("X_px");
    const QString y = QStringLiteral("Y_px");
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    int r = row;
    // Each segment needs the row before it, so row 3 gives at most three segments, the last ending
    // at row 0.
    for (int i = 0; i < trail && r > 0; ++i) {
        const QPoint newer = point(x, y, r);
        --r;
        const QPoint older = point(x, y, r);
        painter.setPen(overlayPen(QColor(255, 0, 0, segmentAlpha(i, trail)), 6));
        painter.drawLine(newer, older);
    }
}
