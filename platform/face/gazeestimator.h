#pragma once

#include "headposeestimator.h"

#include <opencv2/core.hpp>

// Gaze from the pupils and the head pose: each eyeball of the mean face is placed with the
// head pose, the camera ray through the pupil is met with the eyeball's surface, and the
// gaze runs from the eyeball's centre through that point. Stateless; safe from any thread.
class GazeEstimator
{
public:
    // Unit gaze vector in camera coordinates (x right, y down, z away from the camera);
    // looking into the camera gives about (0, 0, -1).
    static cv::Vec3f eyeGaze(const cv::Point2f &pupil, bool rightEye,
                             const HeadPoseEstimator::Pose &pose, const cv::Matx33d &camera);
    // Angles in radians of the mean of both gaze vectors: x positive towards the image's
    // right, y positive downwards; both 0 looking straight into the camera.
    static cv::Vec2f gazeAngles(const cv::Vec3f &left, const cv::Vec3f &right);
};
