#include "gazeestimator.h"

#include "facemodel.h"

#include <cmath>

cv::Vec3f GazeEstimator::eyeGaze(const cv::Point2f &pupil, bool rightEye,
                                 const HeadPoseEstimator::Pose &pose, const cv::Matx33d &camera)
{
    const cv::Point3f modelCentre = FaceModel::eyeballCentre(rightEye);
    const cv::Vec3d centre =
        pose.matrix * cv::Vec3d(modelCentre.x, modelCentre.y, modelCentre.z) + pose.translation;
    cv::Vec3d ray((pupil.x - camera(0, 2)) / camera(0, 0), (pupil.y - camera(1, 2)) / camera(1, 1),
                  1.0);
    ray /= cv::norm(ray);
    // Nearer intersection of the ray with the eyeball; a ray that misses it (a pupil found
    // beyond the eyeball's outline) is taken at its closest approach.
    const double along = ray.dot(centre);
    const double r = FaceModel::eyeballRadius;
    const double discriminant = along * along - centre.dot(centre) + r * r;
    const double t = discriminant > 0 ? along - std::sqrt(discriminant) : along;
    cv::Vec3d gaze = ray * t - centre;
    const double length = cv::norm(gaze);
    if (!(length > 1e-9))
        return cv::Vec3f(0, 0, -1);
    gaze /= length;
    return cv::Vec3f(float(gaze[0]), float(gaze[1]), float(gaze[2]));
}

cv::Vec2f GazeEstimator::gazeAngles(const cv::Vec3f &left, const cv::Vec3f &right)
{
    const cv::Vec3f mean = (left + right) * 0.5f;
    return cv::Vec2f(std::atan2(mean[0], -mean[2]), std::atan2(mean[1], -mean[2]));
}
