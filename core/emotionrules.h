#pragma once

// The AU rule table of the rule half of the emotion estimate, with its per-emotion
// head-angle windows and the head-angle limits, loaded from ":/afes.txt" and
// ":/angles.txt".
//
// Threading: the tables are process-wide and shared by every analysis worker. A load
// builds complete new tables aside and swaps them in under a lock; an evaluation takes
// one snapshot (a shared immutable copy) and works on it alone, so it never sees half a
// reload. Every function here may be called from any thread.

#include <QList>
#include <QMap>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

struct EmotionRule
{
    bool active = false;
    int au = 0; // FaceProcessor::AUName value: the index into the normed AU vector
    bool scored = false;
    int min = 0; // 0..100 scale
    int max = 0;
};

struct HeadAngleWindow
{
    float xMin = -100, xMax = 100;
    float yMin = -100, yMax = 100;
    float zMin = -100, zMax = 100;
};

struct EmotionRuleTables
{
    QMap<int, QList<EmotionRule>> rules; // by AfeProcessingThread::Emotion value
    QMap<int, HeadAngleWindow> windows; // by AfeProcessingThread::Emotion value
    std::array<float, 3> headAngleLimits { { 20, 30, 30 } }; // largest |x|, |y|, |z| in degrees
};

// The tables now in force.
std::shared_ptr<const EmotionRuleTables> emotionRuleTables();

// (Re)loads ":/afes.txt" and ":/angles.txt".
void loadEmotionRules();
// The same from other files (a missing file acts as a resource that does not open).
void loadEmotionRules(const QString &rulesPath, const QString &anglesPath);

// Parses a rule table text into tables (rules and windows are added as the format says;
// the caller empties them first).
void parseEmotionRules(const QString &text, EmotionRuleTables &tables);
// Parses an angle-limits text; fewer than three lines leave the limits.
void parseHeadAngleLimits(const QString &text, EmotionRuleTables &tables);

// Six rule percentages in AfeProcessingThread::Emotion order from the normed AU values and
// the head angles in degrees, on the tables in force or on the given ones.
QVector<int> evaluateEmotionRules(const QVector<int> &normedAUs, float x, float y, float z);
QVector<int> evaluateEmotionRules(const EmotionRuleTables &tables, const QVector<int> &normedAUs,
                                  float x, float y, float z);
