#pragma once

// The emotion vocabulary shared by every module: the six emotions in their fixed order,
// their colours, the media extension lists and the mapping to the engine's own ids.
// All values are built during static initialisation and never change afterwards, so any
// thread may read them without a lock.

#include <QColor>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

constexpr int emotionCount = 6;

extern const std::array<QString, emotionCount> emotionKeys;
extern const std::array<QColor, emotionCount> emotionColors;

extern const QColor angerColor;
extern const QColor disgustColor;
extern const QColor fearColor;
extern const QColor happinessColor;
extern const QColor sadnessColor;
extern const QColor surpriseColor;

extern const QStringList imageExtensions;
extern const QStringList videoExtensions;

// The engine numbers emotions 0 neutral, 1 happy, 2 surprise, 3 fear, 4 anger,
// 5 disgust, 6 sadness. Every conversion goes through these three functions.
constexpr std::uint8_t engineNeutralId = 0;
constexpr int engineEmotionCount = 7;

// Engine id of an emotion (0..5 in AfeProcessingThread::Emotion order); 0 for a value
// outside that range.
std::uint8_t engineIdFromEmotion(int emotion);
// Emotion (0..5) of an engine id; -1 for neutral and for ids outside 0..6.
int emotionFromEngineId(int engineId);
// Engine id of an emotion key such as "happy"; 0 (neutral) for any other text.
std::uint8_t engineIdFromKey(const QString &key);

// Suffix classification, without regard to case ("MP4" is a video).
bool isImageSuffix(const QString &suffix);
bool isVideoSuffix(const QString &suffix);

// The user-visible name of an emotion: its key translated in the context "Emotion".
QString emotionDisplayName(int emotion);
