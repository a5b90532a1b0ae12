#pragma once

#include <opencv2/core.hpp>

#include <vector>

// Head pose from the 68 landmarks: the mean face of FaceModel fitted with solvePnP. The
// rotation is fitted on a camera that looks straight at the face from a typical distance, so
// it is the head's turn against the line of sight and does not change with the image around
// the face; the translation is the head centre in millimetres on the pinhole camera the overlays
// draw with (focal length and principal point from the frame size). Rotation in radians as pitch
// (x), yaw (y) and roll (z) of R = Rx * Ry * Rz. Keeps the last pose as the starting guess
// for the next frame of a sequence. Not thread-safe; one per processor.
class HeadPoseEstimator
{
public:
    struct Pose
    {
        cv::Vec3d rotation; // radians: x, y, z
        cv::Vec3d translation; // millimetres, on camera
        cv::Matx33d matrix; // model to camera
        cv::Matx33d camera; // the camera the pose was fitted on
        cv::Vec3d frameTranslation; // millimetres, on the frame's camera (cameraMatrix)
    };

    // The camera for a frame of this size: fx = fy = f, principal point at the centre.
    static cv::Matx33d cameraMatrix(cv::Size frameSize);
    // Euler angles of R = Rx(x) * Ry(y) * Rz(z).
    static cv::Vec3d eulerAngles(const cv::Matx33d &rotation);

    // False when no pose in front of the camera fits the landmarks. Throws what OpenCV
    // throws; the caller catches.
    bool estimate(const std::vector<cv::Point2f> &landmarks, cv::Size frameSize, Pose *pose);
    // Forgets the last pose (a new sequence).
    void reset() { m_hasLast = false; }

private:
    static cv::Matx33d faceCamera(const std::vector<cv::Point3f> &model,
                                  const std::vector<cv::Point2f> &image);
    bool solve(const std::vector<cv::Point3f> &model, const std::vector<cv::Point2f> &image,
               const cv::Matx33d &camera, bool useGuess, cv::Vec3d *rvec, cv::Vec3d *tvec) const;

    bool m_hasLast = false;
    cv::Vec3d m_lastRvec;
    cv::Vec3d m_lastTvec;
};
