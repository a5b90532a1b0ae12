/*
 * Projects the head pose of one table row into the frame as box edges. render() reads the six pose
 * values, derives a focal length and centre from the image size, and draws the edges that
 * headPoseBoxLines() returns if they have an end inside the frame.
 */
#include "faceboxrenderer.h"

#include "headposedrawing.h"
#include "overlaystyle.h"

#include <QImage>
#include <QPainter>

#include <cmath>

FaceBoxRenderer::FaceBoxRenderer(NumericTableCSV *table, QObject *parent)
    : AnalyticsRenderer(table, parent)
{ }

void FaceBoxRenderer::render(QImage *image, int row)
{
    if (!image || image->isNull() || !table())
        return;
    const HeadPose pose {
        float(value(QStringLiteral("pose_Tx"), row)), float(value(QStringLiteral("pose_Ty"), row)),
        float(value(QStringLiteral("pose_Tz"), row)), float(value(QStringLiteral("pose_Rx"), row)),
        float(value(QStringLiteral("pose_Ry"), row)), float(value(QStringLiteral("pose_Rz"), row))
    };
    const float w = float(image->width());
    const float h = float(image->height());
    // Scales a focal length of 500 at 640 pixels by height and by width and takes the mean, so it
    // follows the frame size: 640 x 480 gives (375 + 500) / 2 = 437.5. The image centre serves as
    // the optical centre.
    const float f = (h / 640.0f * 500.0f + w / 640.0f * 500.0f) * 0.5f;
    const int width = image->width();
    const int height = image->height();
    const auto inside = [width, height](const QPoint &p) {
        return p.x() >= 0 && p.x() < width && p.y() >= 0 && p.y() < height;
    };

    QPainter painter(image);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(overlayPen(faceOverlayColor(), 4));
    for (const LineSegment &segment : headPoseBoxLines(pose, f, f, w * 0.5f, h * 0.5f)) {
        // The visibility test works on whole pixels, so the ends are truncated first; x equal to
        // the width is already outside.
        const QPoint a(truncatedPixel(segment[0]), truncatedPixel(segment[1]));
        const QPoint b(truncatedPixel(segment[2]), truncatedPixel(segment[3]));
        // An edge that only passes through the frame belongs to a box around or behind
        // the camera (a row without a face has pose 0): not drawn.
        if (inside(a) || inside(b))
            painter.drawLine(a, b);
    }
}
