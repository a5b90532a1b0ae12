#include "facemodel.h"

namespace {

// x, y from the average of dlib's landmarks on frontal photographs (aligned by the eyes,
// mirrored and averaged for symmetry); depth from typical facial proportions.
const float meanFace[FaceModel::pointCount][3] = {
    { -72.0f, -24.6f, 10.0f }, // 0
    { -71.2f, -5.2f, 6.0f }, // 1
    { -69.2f, 14.0f, 0.0f }, // 2
    { -66.3f, 33.2f, -8.0f }, // 3
    { -59.6f, 51.0f, -20.0f }, // 4
    { -48.8f, 66.4f, -34.0f }, // 5
    { -34.7f, 79.0f, -45.0f }, // 6
    { -18.7f, 88.9f, -54.0f }, // 7
    { 0.0f, 91.9f, -58.0f }, // 8
    { 18.7f, 88.9f, -54.0f }, // 9
    { 34.7f, 79.0f, -45.0f }, // 10
    { 48.8f, 66.4f, -34.0f }, // 11
    { 59.6f, 51.0f, -20.0f }, // 12
    { 66.3f, 33.2f, -8.0f }, // 13
    { 69.2f, 14.0f, 0.0f }, // 14
    { 71.2f, -5.2f, 6.0f }, // 15
    { 72.0f, -24.6f, 10.0f }, // 16
    { -57.2f, -39.1f, -40.0f }, // 17
    { -48.9f, -48.0f, -50.0f }, // 18
    { -36.9f, -51.2f, -58.0f }, // 19
    { -23.9f, -50.2f, -63.0f }, // 20
    { -11.8f, -45.9f, -65.0f }, // 21
    { 11.8f, -45.9f, -65.0f }, // 22
    { 23.9f, -50.2f, -63.0f }, // 23
    { 36.9f, -51.2f, -58.0f }, // 24
    { 48.9f, -48.0f, -50.0f }, // 25
    { 57.2f, -39.1f, -40.0f }, // 26
    { 0.0f, -32.8f, -66.0f }, // 27
    { 0.0f, -21.2f, -73.0f }, // 28
    { 0.0f, -9.8f, -81.0f }, // 29
    { 0.0f, 2.4f, -90.0f }, // 30
    { -14.7f, 12.0f, -68.0f }, // 31
    { -7.7f, 14.5f, -74.0f }, // 32
    { 0.0f, 16.6f, -76.0f }, // 33
    { 7.7f, 14.5f, -74.0f }, // 34
    { 14.7f, 12.0f, -68.0f }, // 35
    { -42.7f, -29.3f, -44.0f }, // 36
    { -35.3f, -33.8f, -56.0f }, // 37
    { -26.6f, -34.0f, -57.0f }, // 38
    { -18.8f, -28.7f, -54.0f }, // 39
    { -27.1f, -27.1f, -56.0f }, // 40
    { -35.5f, -27.0f, -55.0f }, // 41
    { 18.8f, -28.7f, -54.0f }, // 42
    { 26.6f, -34.0f, -57.0f }, // 43
    { 35.3f, -33.8f, -56.0f }, // 44
    { 42.7f, -29.3f, -44.0f }, // 45
    { 35.5f, -27.0f, -55.0f }, // 46
    { 27.1f, -27.1f, -56.0f }, // 47
    { -29.2f, 37.8f, -52.0f }, // 48
    { -18.6f, 32.9f, -63.0f }, // 49
    { -7.8f, 30.6f, -68.0f }, // 50
    { 0.0f, 32.3f, -70.0f }, // 51
    { 7.8f, 30.6f, -68.0f }, // 52
    { 18.6f, 32.9f, -63.0f }, // 53
    { 29.2f, 37.8f, -52.0f }, // 54
    { 19.1f, 47.9f, -62.0f }, // 55
    { 8.4f, 52.0f, -66.0f }, // 56
    { 0.0f, 52.8f, -68.0f }, // 57
    { -8.4f, 52.0f, -66.0f }, // 58
    { -19.1f, 47.9f, -62.0f }, // 59
    { -24.9f, 38.2f, -54.0f }, // 60
    { -7.9f, 36.1f, -66.0f }, // 61
    { 0.0f, 36.7f, -68.0f }, // 62
    { 7.9f, 36.1f, -66.0f }, // 63
    { 24.9f, 38.2f, -54.0f }, // 64
    { 8.1f, 43.4f, -65.0f }, // 65
    { 0.0f, 44.4f, -67.0f }, // 66
    { -8.1f, 43.4f, -65.0f }, // 67
};

} // namespace

namespace FaceModel {

const std::vector<cv::Point3f> &points3d()
{
    static const std::vector<cv::Point3f> points = [] {
        std::vector<cv::Point3f> result;
        for (const auto &p : meanFace)
            result.emplace_back(p[0], p[1], p[2]);
        return result;
    }();
    return points;
}

const std::vector<cv::Point2f> &points2d()
{
    static const std::vector<cv::Point2f> points = [] {
        std::vector<cv::Point2f> result;
        for (const auto &p : meanFace)
            result.emplace_back(p[0], p[1]);
        return result;
    }();
    return points;
}

cv::Point3f eyeballCentre(bool right)
{
    const int first = right ? 42 : 36;
    cv::Point3f centre;
    for (int i = first; i < first + 6; ++i)
        centre += points3d()[i];
    centre *= 1.0f / 6.0f;
    // The lids lie on the front of the eyeball; its centre is one radius behind them.
    centre.z += eyeballRadius;
    return centre;
}

const std::vector<int> &rigidPoints()
{
    // Eye corners and the nose: the brows, the mouth and the chin move with expressions, and
    // the jaw line is a silhouette that slides as the head turns.
    static const std::vector<int> points = { 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 39, 42, 45 };
    return points;
}

} // namespace FaceModel
