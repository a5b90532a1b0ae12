#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Finds the pupil inside an eye contour (the six landmarks of one eye): the centre of the
// darkest part of the opening, the iris and pupil being darker than the white and the skin.
// Stateless; safe from any thread.
class PupilFinder
{
public:
    // grey: 8-bit one-channel frame; contour: six points in frame pixels. Returns the pupil in
    // frame pixels, always inside the contour (its centre when the eye is too small or shut).
    static cv::Point2f find(const cv::Mat &grey, const std::vector<cv::Point2f> &contour);
};
