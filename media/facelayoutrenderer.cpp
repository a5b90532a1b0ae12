/*
 * Paints landmark dots straight onto the frame image, taking the coordinates from the table row
 * numbered like the frame.
 */
#include "facelayoutrenderer.h"

#include <QString>

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "numerictablecsv.h"

FaceLayoutRenderer::FaceLayoutRenderer(QObject *parent) : LayoutRenderer(parent) { }

void FaceLayoutRenderer::render(cv::Mat &image, NumericTableCSV *table, int frame)
{
    // A negative or too large frame number is normal input here and leaves the image as it was.
    if (image.empty() || !table || frame < 0 || frame >= table->count())
        return;
    // A frame without a face has no landmarks: its point cells read as 0 or as nothing.
    if (!(table->doubleValueAt(QStringLiteral("success"), frame) >= 0.5))
        return;
    for (int i = 0; i < 68; ++i) {
        const double x = table->doubleValueAt(QStringLiteral("x%1").arg(i), frame);
        const double y = table->doubleValueAt(QStringLiteral("y%1").arg(i), frame);
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // The clamp keeps the conversion to int defined: 3.0e9 becomes 1000000, while 12.9 is
        // truncated to 12.
        const cv::Point p(int(qBound(-1.0e6, x, 1.0e6)), int(qBound(-1.0e6, y, 1.0e6)));
        cv::circle(image, p, 4, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_8);
        cv::circle(image, p, 4, cv::Scalar(160, 100, 50), 2, cv::LINE_8);
    }
}
