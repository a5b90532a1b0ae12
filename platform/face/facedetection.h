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

    // Frame pixels: the 68 landmarks of the face, then the left and the right pupil.
    QList<QPoint> landmarks;

    // Indexed by the FaceProcessor::AUName value of the AU.
    QVector<float> auIntensities; // 0..5
    QVector<bool> auPresences;
    QVector<int> auNormed; // 0..100

    QVector3D gazeLeft; // unit gaze vector of the left eye (camera coordinates)
    QVector3D gazeRight; // unit gaze vector of the right eye
    QVector2D gazeAngle; // radians: x to the side, y up and down

    QVector3D headTranslation; // millimetres, camera coordinates
    QVector3D headRotation; // radians: pitch (x), yaw (y), roll (z)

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
