#include "headposeestimator.h"

#include "facemodel.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Millimetres from the lens at which the rotation is fitted: between a webcam's arm's length
// and a photographer's few metres; beyond that the perspective hardly changes.
constexpr double faceDistance = 1000.0;

} // namespace

cv::Matx33d HeadPoseEstimator::cameraMatrix(cv::Size frameSize)
{
    const double w = frameSize.width;
    const double h = frameSize.height;
    const double f = (h / 640.0 * 500.0 + w / 640.0 * 500.0) * 0.5;
    return cv::Matx33d(f, 0, w * 0.5, 0, f, h * 0.5, 0, 0, 1);
}

cv::Vec3d HeadPoseEstimator::eulerAngles(const cv::Matx33d &r)
{
    // R = Rx Ry Rz gives R(0,2) = sin y, R(1,2) = -sin x cos y, R(2,2) = cos x cos y,
    // R(0,1) = -cos y sin z, R(0,0) = cos y cos z.
    const double y = std::asin(std::clamp(r(0, 2), -1.0, 1.0));
    const double x = std::atan2(-r(1, 2), r(2, 2));
    const double z = std::atan2(-r(0, 1), r(0, 0));
    return cv::Vec3d(x, y, z);
}

bool HeadPoseEstimator::estimate(const std::vector<cv::Point2f> &landmarks, cv::Size frameSize,
                                 Pose *pose)
{
    if (landmarks.size() < size_t(FaceModel::pointCount))
        return false;
    std::vector<cv::Point3f> model;
    std::vector<cv::Point2f> image;
    for (int i : FaceModel::rigidPoints()) {
        model.push_back(FaceModel::points3d()[i]);
        image.push_back(landmarks[i]);
    }
    // The frame's camera guesses the focal length from the frame size, which says nothing
    // about a photograph cropped or padded around the face: a 350-pixel crop would put the
    // face 25 cm from the lens, with a perspective that bends the fit, and the principal
    // point of a crop is not where the lens had it. The rotation is fitted on a camera that
    // looks straight at the face from a typical distance instead, so it depends on the face
    // alone: it is the head's turn against the line of sight, which is also what shapes the
    // face's image. The translation is then the one the frame's camera needs.
    const cv::Matx33d camera = faceCamera(model, image);
    cv::Vec3d rvec, tvec;
    bool ok = m_hasLast && solve(model, image, camera, true, &rvec, &tvec);
    if (!ok)
        ok = solve(model, image, camera, false, &rvec, &tvec);
    m_hasLast = ok;
    if (!ok)
        return false;
    m_lastRvec = rvec;
    m_lastTvec = tvec;
    cv::Matx33d rotation;
    cv::Rodrigues(rvec, rotation);
    pose->matrix = rotation;
    pose->rotation = eulerAngles(rotation);
    pose->translation = tvec;
    pose->camera = camera;
    // The same head under the frame's camera: as far away as it must be to look this size.
    const cv::Matx33d frameCamera = cameraMatrix(frameSize);
    const double depth = tvec[2] * frameCamera(0, 0) / camera(0, 0);
    pose->frameTranslation =
        cv::Vec3d(tvec[0] + (camera(0, 2) - frameCamera(0, 2)) * depth / frameCamera(0, 0),
                  tvec[1] + (camera(1, 2) - frameCamera(1, 2)) * depth / frameCamera(1, 1), depth);
    return true;
}

// Looking at the middle of the image points, with the focal length that puts a face of this
// size (against the model seen frontally) at faceDistance.
cv::Matx33d HeadPoseEstimator::faceCamera(const std::vector<cv::Point3f> &model,
                                          const std::vector<cv::Point2f> &image)
{
    cv::Point2f modelCentre, imageCentre;
    for (size_t i = 0; i < model.size(); ++i) {
        modelCentre += cv::Point2f(model[i].x, model[i].y);
        imageCentre += image[i];
    }
    modelCentre *= 1.0f / float(model.size());
    imageCentre *= 1.0f / float(model.size());
    double modelSpread = 0, imageSpread = 0;
    for (size_t i = 0; i < model.size(); ++i) {
        modelSpread += cv::norm(cv::Point2f(model[i].x, model[i].y) - modelCentre);
        imageSpread += cv::norm(image[i] - imageCentre);
    }
    const double pixelsPerMm = modelSpread > 0 && imageSpread > 0 ? imageSpread / modelSpread : 1.0;
    const double f = pixelsPerMm * faceDistance;
    return cv::Matx33d(f, 0, imageCentre.x, 0, f, imageCentre.y, 0, 0, 1);
}

bool HeadPoseEstimator::solve(const std::vector<cv::Point3f> &model,
                              const std::vector<cv::Point2f> &image, const cv::Matx33d &camera,
                              bool useGuess, cv::Vec3d *rvec, cv::Vec3d *tvec) const
{
    cv::Mat r(3, 1, CV_64F), t(3, 1, CV_64F);
    if (useGuess) {
        r = cv::Mat(m_lastRvec, true);
        t = cv::Mat(m_lastTvec, true);
    } else if (!cv::solvePnP(model, image, camera, cv::noArray(), r, t, false, cv::SOLVEPNP_EPNP)) {
        return false;
    }
    // Refined by Levenberg-Marquardt from the last pose or the closed-form start.
    if (!cv::solvePnP(model, image, camera, cv::noArray(), r, t, true, cv::SOLVEPNP_ITERATIVE))
        return false;
    *rvec = cv::Vec3d(r.ptr<double>());
    *tvec = cv::Vec3d(t.ptr<double>());
    // A mirror solution behind the camera fits the points as well; a head is in front of it.
    if (!(tvec->val[2] > 0.0) || !std::isfinite(cv::norm(*rvec)))
        return false;
    // The face must look towards the camera, not away from it.
    cv::Matx33d rotation;
    cv::Rodrigues(*rvec, rotation);
    return rotation(2, 2) > 0.0;
}
