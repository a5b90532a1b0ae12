/*
 * Clips a rectangle to an image and returns that part as a view, so writing to it changes the
 * caller's pixels.
 */
#include "imageutils.h"

#include "kxmath.h"

cv::Mat ImageUtils::safeRoi(cv::Mat &image, QRect &roi)
{
    const cv::Rect clipped = KXMath::limitRect(
        cv::Rect(roi.x(), roi.y(), roi.width(), roi.height()), 0, 0, image.cols, image.rows);
    if (image.empty() || clipped.empty()) {
        roi = QRect();
        return cv::Mat();
    }
    roi = QRect(clipped.x, clipped.y, clipped.width, clipped.height);
    return image(clipped);
}
