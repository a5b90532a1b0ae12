#pragma once

#include <QList>
#include <QPoint>

#include <opencv2/core.hpp>

#include <vector>

// Rectangle arithmetic on pixel rectangles.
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
};
