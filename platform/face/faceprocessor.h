#pragma once

#include "facedetection.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <opencv2/core.hpp>

#include <memory>

class FaceFinder;
class HeadPoseEstimator;
class AuEstimator;
class LandmarkModel;

// Finds a face in a frame and measures it: 68 landmarks and both pupils, head pose, gaze and
// 18 action units. One processor serves one source: frames of a video come in time order on
// one thread; a timestamp of 0, or one earlier than the last, starts a new sequence (the face
// is searched afresh and the AU baseline starts again from the population's neutral face).
// The landmark model is shared by all processors of the process. Not thread-safe; no
// exception leaves it: a failure is a detection without success.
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
    // Side of the aligned face in pixels.
    static constexpr int alignedSize = 160;

    explicit FaceProcessor(QObject *parent = nullptr);
    ~FaceProcessor() override;

    // Name to value, in key order ("AU01" first).
    static QMap<QString, int> AUNames();
    // Value to a readable English description ("Inner brow raiser").
    static QMap<int, QString> AUDescriptions();

    // A frame of a sequence. An empty frame gives a record without success.
    FaceDetection detect(const cv::Mat &frame, qint64 timestampMs, bool unused = false);
    // A still image, measured on its own against the population's neutral face (or the
    // calibration below).
    FaceDetection detectSingle(const cv::Mat &image);
    // A 160x160 crop of the face the last detection found, aligned as dlib's face chips are
    // (upright, padding 0.25), the layout of the face recognition network; a new image
    // each call, empty when the last detection found no face.
    cv::Mat getLastAlignedFace() const;

    // Makes the face in this image the person's neutral face: AUs are measured against it
    // from now on, in every sequence, until the next calibration. False when it has no face.
    bool calibrateNeutral(const cv::Mat &image);
    // Whole-frame face searches made so far (the expensive step; for the bench and tests).
    int wholeFrameSearches() const;

private:
    FaceDetection analyse(const cv::Mat &frame, qint64 timestampMs, bool still);
    bool measure(const cv::Mat &frame, const cv::Mat &grey, bool still, FaceDetection *detection);

    std::shared_ptr<const LandmarkModel> m_landmarks;
    std::unique_ptr<FaceFinder> m_finder;
    std::unique_ptr<HeadPoseEstimator> m_pose;
    std::unique_ptr<AuEstimator> m_aus;
    std::unique_ptr<AuEstimator> m_stillAus;
    qint64 m_lastTimestamp = -1;
    cv::Mat m_lastAlignedFace;
};
