/*
 * Reduces 8-bit images to grey, answering input it cannot convert with an empty matrix.
 */
#include "kxcv.h"

#include <QDebug>

#include <opencv2/imgproc.hpp>

cv::Mat KXCV::grayscale(const cv::Mat &image)
{
    if (image.empty() || image.depth() != CV_8U)
        return cv::Mat();
    cv::Mat grey;
    try {
        switch (image.channels()) {
        case 1:
            // A deep copy, so changing the result leaves the caller's image alone.
            grey = image.clone();
            break;
        case 3:
            cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
            break;
        case 4:
            cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
            break;
        // Two channels, for example, leave grey empty.
        default:
            break;
        }
    } catch (const cv::Exception &e) {
        qDebug() << "KXCV: grayscale failed" << e.what();
        return cv::Mat();
    }
    return grey;
}
