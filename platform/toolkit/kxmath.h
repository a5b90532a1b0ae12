#pragma once

#include <QList>
#include <QPoint>

#include <opencv2/core.hpp>

#include <cmath>
#include <limits>
#include <vector>

// Rectangle arithmetic on pixel rectangles, and the safe number conversion that table reads use.
//
// Threading: pure functions.
class KXMath
{
public:
    // The smallest rectangle holding every point, both ends included (OpenCV's convention:
    // points from x 10 to 20 give x 10, width 11). Empty points give an empty rectangle.
    static cv::Rect boundingRectangle(const QList<QPoint> &points);
    static cv::Rect boundingRectangle(const std::vector<cv::Point> &points);
    // The rectangle grown by margin on every side (shrunk for a negative margin, never
    // below an empty rectangle at its centre).
    static cv::Rect expand(const cv::Rect &rect, int margin);
    // The part of rect inside the rectangle (x, y, width, height); an empty rectangle
    // (width and height 0) when they do not overlap.
    static cv::Rect limitRect(const cv::Rect &rect, int x, int y, int width, int height);

    // Integer part of a stored number, truncated toward zero. A value that is not a finite
    // number reads as 0 and one beyond the type's range as its limit: converting those
    // directly is undefined, and damaged tables hold them.
    template<typename T = int>
    static T integerPart(double value)
    {
        if (!std::isfinite(value))
            return 0;
        value = std::trunc(value);
        if (value <= double(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        if (value >= double(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return T(value);
    }
};
