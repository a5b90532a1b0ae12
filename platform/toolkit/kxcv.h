#pragma once

#include <opencv2/core.hpp>

// OpenCV helpers.
class KXCV
{
public:
    // A one-channel 8-bit copy of a grey, BGR or BGRA image; empty for an empty or
    // unsupported image.
    static cv::Mat grayscale(const cv::Mat &image);
};
