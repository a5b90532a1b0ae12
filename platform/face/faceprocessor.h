#pragma once

#include "facedetection.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <opencv2/core.hpp>

// Finds a face in a frame and measures it: landmarks, pupils, head pose, gaze and action
// units. One processor serves one source: frames of a video come in time order on one
// thread. Not thread-safe; no exception leaves it.
class FaceProcessor : public QObject
{
    Q_OBJECT

public:
    // The action units, named as text sorted: each value is the AU's position in that order.
    enum AUName {
        AU01 = 0,
        AU02,
        AU04,
        AU05,
        AU06,
        AU07,
        AU09,
        AU10,
        AU12,
        AU14,
        AU15,
        AU17,
        AU20,
        AU23,
        AU25,
        AU26,
        AU28,
        AU45,
    };
    Q_ENUM(AUName)
    static constexpr int auCount = 18;

    explicit FaceProcessor(QObject *parent = nullptr);
    ~FaceProcessor() override;

    // Name to value, in key order ("AU01" first).
    static QMap<QString, int> AUNames();
    // Value to a readable English description ("Inner brow raiser").
    static QMap<int, QString> AUDescriptions();

    // A frame of a sequence. An empty frame gives a record without success.
    FaceDetection detect(const cv::Mat &frame, qint64 timestampMs, bool unused = false);
    // A still image, measured on its own.
    FaceDetection detectSingle(const cv::Mat &image);
    // A 160x160 crop of the face the last detection found, aligned by the eyes; a new image
    // each call, empty when the last detection found no face.
    cv::Mat getLastAlignedFace() const;

private:
    cv::Mat m_lastAlignedFace;
};
