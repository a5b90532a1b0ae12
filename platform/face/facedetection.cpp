/*
 * Expresses a face record's head rotation in degrees, tests it against limits, and registers the
 * record as a Qt meta type.
 */
#include "facedetection.h"

#include <QtMath>

QVector3D FaceDetection::headPositionAnglesDegrees() const
{
    return QVector3D(qRadiansToDegrees(headRotation.x()), qRadiansToDegrees(headRotation.y()),
                     qRadiansToDegrees(headRotation.z()));
}

bool FaceDetection::isAngleInRange(double maxX, double maxY, double maxZ) const
{
    const QVector3D angles = headPositionAnglesDegrees();
    // Limits are inclusive and ignore the sign: a yaw of -15 passes a maxY of 20.
    return qAbs(angles.x()) <= maxX && qAbs(angles.y()) <= maxY && qAbs(angles.z()) <= maxZ;
}

void FaceDetection::registerMetaType()
{
    qRegisterMetaType<FaceDetection>("FaceDetection");
}

namespace {
// Registered before main, so queued connections carrying records work from the start.
const int faceDetectionTypeId = qRegisterMetaType<FaceDetection>("FaceDetection");
} // namespace
