#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

// Conversions between Qt images and OpenCV matrices, with OpenCV's channel order (blue,
// green, red[, alpha]) on the matrix side.
//
// Every converted image owns its pixels: it stays valid when the source goes away. The
// cloneImageData flags are kept for callers of the older form, which could hand out views
// of the source buffer; a view cannot follow the source's lifetime, so a copy is always made.
//
// Threading: pure functions; cvMatToQPixmap needs the GUI thread (QPixmap).

// QImage to cv::Mat:
//   Grayscale8 (and Grayscale16, scaled down) -> CV_8UC1;
//   RGB888, BGR888, RGB32, RGBX8888 and other opaque formats -> CV_8UC3 (BGR);
//   ARGB32, RGBA8888 (premultiplied forms un-premultiplied) and other formats with alpha
//   -> CV_8UC4 (BGRA).
// A null image gives an empty Mat.
cv::Mat QImageToCvMat(const QImage &image, bool cloneImageData = true);

// cv::Mat to QImage: CV_8UC1 -> Grayscale8, CV_8UC3 (BGR) -> RGB888, CV_8UC4 (BGRA) ->
// ARGB32. 16-bit matrices are scaled to 8 bits, floating-point ones read as 0..1. Views
// into a larger matrix (ROIs) are fine. An empty or unsupported matrix gives a null image.
QImage cvMatToQImage(const cv::Mat &mat, bool cloneImageData = true);
QPixmap cvMatToQPixmap(const cv::Mat &mat);

// The colour "#rrggbb" (also "#rgb", "#aarrggbb" and colour names) as cv::Scalar(blue,
// green, red, alpha); black with alpha 255 for a text that is no colour.
cv::Scalar cvScalarFromHex(const QString &hex);

// Reads an image file of any path (non-ASCII names included); empty when it is missing or
// cannot be decoded. flags as for cv::imread.
cv::Mat imgread(const QString &path, int flags = cv::IMREAD_COLOR);
