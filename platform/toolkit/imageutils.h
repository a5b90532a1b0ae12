#pragma once

#include <QRect>

#include <opencv2/core.hpp>

// Regions of frames.
class ImageUtils
{
public:
    // The part of image inside roi, as a view of the image's pixels (no copy); roi becomes
    // the clipped rectangle. An empty Mat, and an empty roi, when they do not overlap.
    static cv::Mat safeRoi(cv::Mat &image, QRect &roi);
};
