#pragma once

#include <opencv2/core.hpp>

#include <vector>

// A mean face in millimetres: the 68 landmark points of an average frontal face, symmetric,
// with the eye centres 62 mm apart. Axes as the camera's: x to the right of the image, y
// down, z away from the camera. The origin lies about 90 mm behind the nose tip, near the
// middle of the head, so a head translation is the position of the head's centre.
// Plain data; safe from any thread.
namespace FaceModel {

constexpr int pointCount = 68;
constexpr float eyeballRadius = 12.0f;

// The 3-D mean face.
const std::vector<cv::Point3f> &points3d();
// The same face seen frontally (x and y of points3d()).
const std::vector<cv::Point2f> &points2d();
// Centres of the left and the right eyeball (image left and right).
cv::Point3f eyeballCentre(bool right);
// The points that move little with expression, for fitting pose and scale.
const std::vector<int> &rigidPoints();

} // namespace FaceModel
