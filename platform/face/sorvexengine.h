#pragma once

#include "audictionaryitem.h"
#include "klist.h"
#include "sxemotion.h"

#include <QMutex>
#include <QObject>
#include <QPoint>

#include <opencv2/core.hpp>

#include <array>
#include <memory>

class AppearanceModel;

// The emotion engine: estimates the seven emotions of a face relative to the person's
// neutral face.
//
// The engine works on the geometry of the 68 landmarks (pupils, when given as points 68
// and 69, are ignored). Every landmark is expressed in a face frame centred between the
// eyes and turned with the eye line; distances along the eye line are in eye-centre
// distances, distances across it in eye-line-to-nose-tip heights, so that position,
// in-plane rotation, face size and much of a nod or a turn of the head drop out. From that frame it
// measures a few distances (brow heights and gap, eye opening, nose base, lips, mouth corners,
// mouth width and opening, jaw). The calibration keeps these measures of the neutral face; an
// estimate turns the change of each measure against the calibration into engine action-unit
// activations (0..1), and each emotion's value is the mean activation of its standard action units
// (sx::standardActionUnits).
//
// With the expression network's weights in the model folder (AppearanceModel), the engine also
// reads the face crop: the network's probabilities on the neutral face are part of the
// calibration, and an estimate mixes how far the face has moved from them with the geometric
// value of each emotion. Without the weights it measures geometry alone.
//
// Threading: every call may come from any thread; the calibration is guarded by an
// internal mutex, so an estimate sees either the old or the new calibration whole.
class SorvexEngine : public QObject
{
    Q_OBJECT

public:
    explicit SorvexEngine(QObject *parent = nullptr);
    ~SorvexEngine() override;

    // True once a calibration was set.
    bool initValid() const;

    // Seven entries in id order (neutral first) when ok, an empty list otherwise (no
    // calibration, fewer than 68 landmarks, or a face too small to measure). Landmarks are
    // relative to the face crop. When dictionary is given it receives the measures of this
    // face. The bool is not used. Calls are taken as the frames of a sequence: while the face
    // stands still the expression network's last reading is used again (AppearanceModel).
    KList<sx::Emotion> Process(const cv::Mat &face, const KList<QPoint> &landmarks, bool *ok,
                               bool unused = false, AfeImage::AUDictionary *dictionary = nullptr);

    // The calibration of a neutral face: its landmark measures, its engine action units
    // against an average neutral face, and the crop size. ok is false when the face
    // cannot be measured.
    AfeImage::AUDictionary CalcTestAUs(const cv::Mat &face, const KList<QPoint> &landmarks,
                                       bool *ok);
    // Makes a dictionary of CalcTestAUs the calibration. A dictionary that lacks a
    // measure leaves the calibration as it was.
    void SetInit(const AfeImage::AUDictionary &dictionary);

    // A false sample: the normed action units (0..100, indexed by FaceProcessor::AUName) of
    // a frame with its 70 landmark points in frame pixels, measured as the face processor
    // measures them (AuEstimator) against the calibrated neutral face, or against the
    // population's neutral face while there is none: the same space as the normed AU values
    // the conflict filter receives. Empty when the points cannot be measured.
    KList<double> getFalseSample(const cv::Mat &frame, const KList<cv::Point2f> &points);

    // Engine action units (0..1, indexed by FaceProcessor::AUName) of a face against the
    // calibration, or against an average neutral face while there is none. Empty when the
    // landmarks cannot be measured.
    QVector<double> actionUnits(const KList<QPoint> &landmarks) const;

    enum Measure {
        InnerBrow,
        OuterBrow,
        BrowGap,
        BrowHeight,
        EyeOpening,
        UpperLid,
        LowerLid,
        CheekDistance,
        NoseBase,
        UpperLip,
        CornerHeight,
        MouthWidth,
        LipThickness,
        MouthOpening,
        JawLength,
        Asymmetry,
        MeasureCount
    };
    using Measures = std::array<double, MeasureCount>;

private:
    struct Calibration
    {
        bool valid = false;
        Measures measures {};
        QVector<double> neutralUnits; // engine AUs of the neutral face, 0..1
        // The face processor's AU measures of the neutral face (empty when not given).
        QVector<double> processorMeasures;
        // The expression network's probabilities on the neutral face by engine id (empty
        // without the network).
        QVector<double> appearance;
    };

    void addAppearance(const cv::Mat &face, const KList<QPoint> &landmarks,
                       const Calibration &neutral, KList<sx::Emotion> &emotions);

    Calibration calibration() const;

    mutable QMutex m_mutex;
    Calibration m_calibration;
    std::unique_ptr<AppearanceModel> m_appearance;
};
