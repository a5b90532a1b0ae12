/*
 * Builds overlay geometry for a face: a perspective wire box from a head pose, and a picture of
 * landmark dots. For the box, a fixed prism is turned by the pose's angles, moved by its offset
 * and projected, and the corners are then joined by the edge table. That table refers to corners
 * by row number, so it depends on the order in which boxVertices fills them. The landmark picture
 * shares none of this and needs no camera values.
 */
#include "headposedrawing.h"

#include "facedetection.h"

#include <QPainter>

#include <cmath>

namespace {

// Corners 0 to 5 are the hexagon at z = -100 and 6 to 11 the one at z = 100, so each side edge
// joins i to i + 6.
constexpr int edges[18][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 },  { 4, 5 },   { 5, 0 },
                               { 6, 7 }, { 7, 8 }, { 8, 9 }, { 9, 10 }, { 10, 11 }, { 11, 6 },
                               { 0, 6 }, { 1, 7 }, { 2, 8 }, { 3, 9 },  { 4, 10 },  { 5, 11 } };

// A hexagonal prism of circumradius 1 and depth 2, scaled to the head's size (100).
cv::Mat boxVertices()
{
    const float s = static_cast<float>(std::sqrt(3.0) * 0.5);
    const float hexagon[6][2] = { { 0, 1 },  { s, 0.5f },   { s, -0.5f },
                                  { 0, -1 }, { -s, -0.5f }, { -s, 0.5f } };
    cv::Mat vertices(12, 3, CV_32F);
    for (int i = 0; i < 12; ++i) {
        // i % 6 walks the same outline twice, so corners i and i + 6 differ only in z.
        vertices.at<float>(i, 0) = hexagon[i % 6][0] * 100.0f;
        vertices.at<float>(i, 1) = hexagon[i % 6][1] * 100.0f;
        vertices.at<float>(i, 2) = (i < 6 ? -1.0f : 1.0f) * 100.0f;
    }
    return vertices;
}

// Rx(a) * Ry(b) * Rz(c), for column vectors.
cv::Matx33f rotationMatrix(float rx, float ry, float rz)
{
    // Angles of 0 give the identity matrix.
    const float c1 = std::cos(rx), s1 = std::sin(rx);
    const float c2 = std::cos(ry), s2 = std::sin(ry);
    const float c3 = std::cos(rz), s3 = std::sin(rz);
    return cv::Matx33f(c2 * c3, -c2 * s3, s2, //
                       c1 * s3 + s1 * s2 * c3, c1 * c3 - s1 * s2 * s3, -s1 * c2,
                       s1 * s3 - c1 * s2 * c3, s1 * c3 + c1 * s2 * s3, c1 * c2);
}

} // namespace

cv::Mat projectToImage(const cv::Mat &points, float fx, float fy, float cx, float cy)
{
    if (points.empty() || points.cols != 3 || points.channels() != 1)
        return cv::Mat();
    cv::Mat input;
    // at<float> below reads raw floats, so other element types have to be converted first.
    points.convertTo(input, CV_32F);
    cv::Mat result = cv::Mat::zeros(input.rows, 2, CV_32F);
    for (int i = 0; i < input.rows; ++i) {
        const float x = input.at<float>(i, 0);
        const float y = input.at<float>(i, 1);
        const float z = input.at<float>(i, 2);
        // A point on the camera plane cannot be projected; a NaN depth goes through the
        // division like any other value.
        if (z != 0.0f) {
            // With x = 100, z = 1000, fx = 500 and cx = 320 the result is 50 + 320 = 370.
            result.at<float>(i, 0) = x * fx / z + cx;
            result.at<float>(i, 1) = y * fy / z + cy;
        } else {
            result.at<float>(i, 0) = x;
            result.at<float>(i, 1) = y;
        }
    }
    return result;
}

std::vector<LineSegment> headPoseBoxLines(const HeadPose &pose, float fx, float fy, float cx,
                                          float cy)
{
    const cv::Mat vertices = boxVertices();
    const cv::Mat rotation(rotationMatrix(pose[3], pose[4], pose[5]));
    // The corners are rows but the rotation expects columns, hence the transpose before and after.
    cv::Mat placed = (rotation * vertices.t()).t();
    for (int i = 0; i < placed.rows; ++i) {
        // The offset is added after the rotation, so the box turns about its own centre and not
        // about the camera.
        placed.at<float>(i, 0) += pose[0];
        placed.at<float>(i, 1) += pose[1];
        placed.at<float>(i, 2) += pose[2];
    }
    const cv::Mat projected = projectToImage(placed, fx, fy, cx, cy);

    std::vector<LineSegment> lines;
    lines.reserve(18);
    for (const auto &edge : edges) {
        lines.emplace_back(projected.at<float>(edge[0], 0), projected.at<float>(edge[0], 1),
                           projected.at<float>(edge[1], 0), projected.at<float>(edge[1], 1));
    }
    return lines;
}

QImage landmarkOverlayImage(const QSize &size, const FaceDetection &face)
{
    QImage image(size, QImage::Format_RGBA8888);
    if (image.isNull())
        return image;
    // A new QImage has undefined pixels, so it is cleared before the early return for a record
    // without a face.
    image.fill(Qt::transparent);
    if (!face.success)
        return image;
    QPainter painter(&image);
    painter.setBrush(QColor(QStringLiteral("#FFF")));
    painter.setPen(QPen(QColor(QStringLiteral("#159")), 1));
    // A face with fewer than 68 landmarks has all of them drawn.
    const int count = qMin(68, face.landmarks.size());
    for (int i = 0; i < count; ++i)
        painter.drawEllipse(face.landmarks.at(i), 4, 4);
    return image;
}
