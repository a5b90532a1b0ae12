/*
 * Computes pixel rectangles by integer arithmetic and holds no state; the std::vector overload
 * copies its points into a QList and shares the other's loop.
 */
#include "kxmath.h"

#include <algorithm>

cv::Rect KXMath::boundingRectangle(const QList<QPoint> &points)
{
    if (points.isEmpty())
        return cv::Rect();
    int left = points.first().x(), right = left;
    int top = points.first().y(), bottom = top;
    for (const QPoint &point : points) {
        left = std::min(left, point.x());
        right = std::max(right, point.x());
        top = std::min(top, point.y());
        bottom = std::max(bottom, point.y());
    }
    // One point at x 10 gives width 10 - 10 + 1 = 1, so a single point still covers one pixel.
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

cv::Rect KXMath::boundingRectangle(const std::vector<cv::Point> &points)
{
    QList<QPoint> list;
    list.reserve(int(points.size()));
    for (const cv::Point &point : points)
        list << QPoint(point.x, point.y);
    return boundingRectangle(list);
}

cv::Rect KXMath::expand(const cv::Rect &rect, int margin)
{
    if (margin >= 0)
        return cv::Rect(rect.x - margin, rect.y - margin, rect.width + 2 * margin,
                        rect.height + 2 * margin);
    // Each side gives up at most half the size: width 5 with margin -10 moves x by 2 and leaves
    // width 1.
    const int dx = std::min(-margin, rect.width / 2);
    const int dy = std::min(-margin, rect.height / 2);
    return cv::Rect(rect.x + dx, rect.y + dy, std::max(0, rect.width - 2 * dx),
                    std::max(0, rect.height - 2 * dy));
}

cv::Rect KXMath::limitRect(const cv::Rect &rect, int x, int y, int width, int height)
{
    // Negative sizes count as 0, and rectangles that merely touch do not overlap.
    const cv::Rect limited = rect & cv::Rect(x, y, std::max(0, width), std::max(0, height));
    if (limited.width <= 0 || limited.height <= 0)
        return cv::Rect();
    return limited;
}
