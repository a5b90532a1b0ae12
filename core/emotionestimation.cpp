/*
 * Turns one detection's AU values, head angles and landmarks into six emotion percentages.
 * estimateEmotions runs the stages in order: rule scores, an engine pass over the face crop, a
 * blend of the two, and the conflict filter. The percentages live in the detection, which is
 * written after the rules and again after the filter, so an exit between the two leaves the rule
 * scores as the answer. The blend and filter helpers translate between emotion order and the id
 * order of the engine lists.
 */
#include "emotionestimation.h"

#include "emotionrules.h"
#include "emotionvocabulary.h"
#include "kxmath.h"
#include "sorvexengine.h"

#include <cmath>

cv::Rect faceCropRect(const QList<QPoint> &landmarks, int frameWidth, int frameHeight)
{
    const cv::Rect box = KXMath::boundingRectangle(landmarks);
    return KXMath::limitRect(KXMath::expand(box, box.width / 5), 0, 0, frameWidth, frameHeight);
}

// Example: with a rule percentage of 80, weight 0.5 and value 0.6, the steps give 40, then 100,
// then 50. The final halving is an integer division, so 75 becomes 37.
QVector<int> blendWithEngine(const QVector<int> &rulePercents, const KList<sx::Emotion> &engine)
{
    QVector<int> p = rulePercents;
    p.resize(emotionCount);
    // Each step runs over all six emotions before the next, as the estimate is defined.
    for (int k = 0; k < emotionCount; ++k) {
        const double w = engine.at(engineIdFromEmotion(k)).weight;
        p[k] = int(std::trunc(p[k] - p[k] * w));
    }
    for (int k = 0; k < emotionCount; ++k) {
        const double v = engine.at(engineIdFromEmotion(k)).value;
        p[k] = int(std::trunc(p[k] + v * 100.0));
    }
    for (int k = 0; k < emotionCount; ++k)
        p[k] = p[k] / 2;
    return p;
}

KList<sx::Emotion> filterInput(const QVector<int> &percents)
{
    KList<sx::Emotion> list;
    // Neutral has to come first: percentsFromFilter looks entries up by engine id, so each entry's
    // position must equal its id.
    list.append(sx::Emotion(sx::Neutral, 0.0));
    for (int id = 1; id < sx::emotionIdCount; ++id)
        list.append(sx::Emotion(std::uint8_t(id), percents.value(emotionFromEngineId(id)) / 100.0));
    return list;
}

QVector<int> percentsFromFilter(const KList<sx::Emotion> &filtered)
{
    QVector<int> p(emotionCount, 0);
    for (int k = 0; k < emotionCount; ++k) {
        // A value that went through /100 unchanged (0.57) must come back as the same
        // percentage, not one below it (0.57 * 100 is 56.99999...).
        p[k] = int(std::trunc(filtered.at(engineIdFromEmotion(k)).value * 100.0 + 1e-9));
    }
    return p;
}

QVector<int> estimateEmotions(const cv::Mat &frame, FaceDetection &detection, SorvexEngine &engine,
                              const afecounters::FalseSamples &falseSamples, double penalty)
{
    if (!detection.success)
        return detection.emotions;
    const QVector3D angles = detection.headPositionAnglesDegrees();
    detection.emotions =
        evaluateEmotionRules(detection.auNormed, angles.x(), angles.y(), angles.z());
    if (detection.landmarks.isEmpty() || !engine.initValid() || frame.rows == 0 || frame.cols == 0)
        return detection.emotions;

    const cv::Rect box = faceCropRect(detection.landmarks, frame.cols, frame.rows);
    if (box.empty())
        return detection.emotions;
    const cv::Mat crop = frame(box);
    KList<QPoint> shifted;
    // Landmarks move into crop coordinates: with the box at (40, 30), a point at (100, 90) becomes
    // (60, 60).
    for (const QPoint &p : detection.landmarks)
        shifted.append(p - QPoint(box.x, box.y));
    bool ok = false;
    const KList<sx::Emotion> estimate = engine.Process(crop, shifted, &ok, false, nullptr);
    if (!ok)
        return detection.emotions;

    const QVector<int> blended = blendWithEngine(detection.emotions, estimate);
    KList<sx::Emotion> emotions = filterInput(blended);
    KList<double> aus;
    for (int v : detection.auNormed)
        aus.append(double(v));
    afecounters::FindAfeConflicts(emotions, aus, conflictThreshold, penalty, falseSamples);
    detection.emotions = percentsFromFilter(emotions);
    return detection.emotions;
}
