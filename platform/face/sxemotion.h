#pragma once

#include <QString>
#include <QVector>

#include <cstdint>

namespace sx {

// The engine's emotion ids: 0 neutral, 1 happy, 2 surprise, 3 fear, 4 anger, 5 disgust,
// 6 sadness. Lists of results are indexed by id.
enum EmotionId : std::uint8_t {
    Neutral = 0,
    Happy,
    Surprise,
    Fear,
    Anger,
    Disgust,
    Sadness,
};
constexpr int emotionIdCount = 7;

// One emotion of an estimate: the value (0..1) and the weight the engine gives its own
// estimate against the rule estimate (0..1).
struct Emotion
{
    Emotion() = default;
    Emotion(std::uint8_t emotionId, double emotionValue) : id(emotionId), value(emotionValue) { }

    std::uint8_t id = Neutral;
    double value = 0.0;
    double weight = 0.0;
};

// The engine's name of an emotion ("neutral", "happy", ...); empty outside 0..6.
QString emotionName(std::int8_t id);

// The standard action units of an emotion, as FaceProcessor::AUName values (empty for
// neutral): happy AU06+AU12, sadness AU01+AU04+AU15, surprise AU01+AU02+AU05+AU26,
// fear AU01+AU02+AU04+AU05+AU07+AU20+AU26, anger AU04+AU05+AU07+AU23, disgust
// AU09+AU10+AU15.
const QVector<int> &standardActionUnits(int id);

} // namespace sx
