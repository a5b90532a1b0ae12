/*
 * Estimates the pupil as the centroid of the dark pixels inside an eye contour. The eye is cut out
 * of the frame, scaled to a fixed width and blurred; a shrunken mask of the contour then picks the
 * pixels that count. Where too little is left to measure, or the result falls outside the contour,
 * the mean of the contour points is returned instead.
 */
#include "pupilfinder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The contour must not be empty, as the sum is divided by its size.
cv::Point2f centreOf(const std::vector<cv::Point2f> &contour)
{
    cv::Point2f centre;
    for (const auto &p : contour)
        centre += p;
    return centre * (1.0f / float(contour.size()));
}

} // namespace

cv::Point2f PupilFinder::find(const cv::Mat &grey, const std::vector<cv::Point2f> &contour)
{
    const cv::Point2f centre = centreOf(contour);
    // Clipped to the frame, since cutting out a region that reaches beyond the image throws.
    const cv::Rect box = cv::boundingRect(contour) & cv::Rect(0, 0, grey.cols, grey.rows);
    if (box.width < 6 || box.height < 3)
        return centre;

    // Work on the eye at a fixed width so the smoothing means the same at every face size.
    const double scale = 40.0 / box.width;
    cv::Mat eye;
    cv::resize(grey(box), eye, cv::Size(), scale, scale, cv::INTER_LINEAR);
    cv::GaussianBlur(eye, eye, cv::Size(5, 5), 0);

    std::vector<cv::Point> polygon;
    for (const auto &p : contour)
        polygon.emplace_back(int(std::lround((p.x - box.x) * scale)),
                             int(std::lround((p.y - box.y) * scale)));
    cv::Mat mask = cv::Mat::zeros(eye.size(), CV_8U);
    cv::fillConvexPoly(mask, polygon, cv::Scalar(255));
    // The lids' edges and lashes are dark too; keep away from the contour.
    cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    const int inside = cv::countNonZero(mask);
    if (inside < 12)
        return centre;

    // Darkness above the 30 % darkest level inside the opening, as weights.
    std::vector<uchar> values;
    values.reserve(inside);
    for (int y = 0; y < eye.rows; ++y)
        for (int x = 0; x < eye.cols; ++x)
            if (mask.at<uchar>(y, x))
                values.push_back(eye.at<uchar>(y, x));
    // Only the element at this index needs its sorted place: with 100 values it is index 30.
    std::nth_element(values.begin(), values.begin() + values.size() * 3 / 10, values.end());
    const int level = values[values.size() * 3 / 10];
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < eye.rows; ++y)
        for (int x = 0; x < eye.cols; ++x) {
            if (!mask.at<uchar>(y, x))
                continue;
            // With level 60 a pixel of 50 weighs 11, one of 60 weighs 1 and one of 61 nothing. The
            // added 1 lets an evenly dark opening still give its centroid.
            const double w = std::max(0, level + 1 - int(eye.at<uchar>(y, x)));
            sum += w;
            sx += w * x;
            sy += w * y;
        }
    if (sum <= 0)
        return centre;
    // Undoes the scaling and the cut: with the box at x 100 and scale 2, a centroid at 24 lies at
    // frame x 112.
    const cv::Point2f pupil(float(box.x + sx / sum / scale), float(box.y + sy / sum / scale));
    if (cv::pointPolygonTest(contour, pupil, false) < 0)
        return centre;
    return pupil;
}
