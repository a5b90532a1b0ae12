#pragma once

#include <QList>
#include <QMetaType>
#include <QPoint>
#include <QVector2D>
#include <QVector3D>
#include <QVector>

// The per-frame face record. Produced by FaceProcessor, completed by the analysis worker
// (frame number, emotion percentages), written to and read from the results table. A plain
// value type: copy it freely between threads (registered as the meta type "FaceDetection").
struct FaceDetection
{
    int frame = 0;
    qint64 timestamp = 0; // milliseconds
    bool success = false; // a face was found
    double confidence = 0.0;

    // Frame pixels: the 68 landmarks of the face, then the left and the right pupil (left and
    // right as seen in the image: the pupil of the eye of points 36-41 first).
    QList<QPoint> landmarks;
    // How many landmarks a found face has; the results table has as many point columns.
    static constexpr int landmarkCount = 70;

    // Indexed by the FaceProcessor::AUName value of the AU.
    QVector<float> auIntensities; // 0..5
    QVector<bool> auPresences;
    QVector<int> auNormed; // 0..100

    // Camera coordinates: x to the image's right, y down, z away from the camera.
    QVector3D gazeLeft; // unit gaze vector of the left eye (as seen in the image)
    QVector3D gazeRight; // unit gaze vector of the right eye
    QVector2D gazeAngle; // radians: x positive to the image's right, y positive downwards

    QVector3D headTranslation; // millimetres, camera coordinates of the head's centre
    // Radians: pitch (x), yaw (y), roll (z) of R = Rx * Ry * Rz in camera coordinates. Positive
    // pitch: looking down; positive yaw: the nose turned to the image's left; positive roll:
    // the head turned clockwise on screen.
    QVector3D headRotation;

    int faceId = 0;

    // Six percentages in AfeProcessingThread::Emotion order, written by the analysis worker.
    QVector<int> emotions;

    // The head rotation in degrees (x, y, z).
    QVector3D headPositionAnglesDegrees() const;
    // True when each head angle lies within plus or minus its limit (degrees).
    bool isAngleInRange(double maxX, double maxY, double maxZ) const;

    static void registerMetaType();
};

Q_DECLARE_METATYPE(FaceDetection)
