#pragma once

#include <QImage>
#include <QSize>

#include <opencv2/core.hpp>

#include <array>
#include <vector>

struct FaceDetection;

// Free drawing helpers that turn face results into image geometry, in single precision.
// Pure functions: safe to call from any thread.

// Tx, Ty, Tz (the results table's pose_T* units) and Rx, Ry, Rz in radians.
using HeadPose = std::array<float, 6>;
// x1, y1, x2, y2 in image pixels.
using LineSegment = cv::Vec4f;

// The 18 edges of a hexagonal prism around the head (back hexagon, front hexagon, then the
// six side edges), projected with the pinhole camera fx, fy, cx, cy.
std::vector<LineSegment> headPoseBoxLines(const HeadPose &pose, float fx, float fy, float cx,
                                          float cy);

// Pinhole projection of an N x 3 matrix of points (x, y, z rows) to an N x 2 CV_32F matrix.
// A point with z = 0 keeps its x and y. Input of any other shape gives an empty matrix.
cv::Mat projectToImage(const cv::Mat &points, float fx, float fy, float cx, float cy);

// The first 68 landmarks of a face painted on a transparent RGBA image of the given size;
// fully transparent when the record has no face.
QImage landmarkOverlayImage(const QSize &size, const FaceDetection &face);
