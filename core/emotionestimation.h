#pragma once

// The emotion estimate of one face: the rule percentages of the AU rule table, blended with
// the engine's estimate on a crop around the face, then passed through the conflict filter.
// Plain functions; the analysis worker calls them on its own thread with its own engine.

#include "afecounters.h"
#include "facedetection.h"
#include "klist.h"
#include "sxemotion.h"

#include <QVector>

#include <opencv2/core.hpp>

class SorvexEngine;

// The conflict threshold handed to the filter.
constexpr double conflictThreshold = 0.3;

// Writes the detection's six percentages and returns them (see the worker's
// computeEmotions). falseSamples is the caller's own copy.
QVector<int> estimateEmotions(const cv::Mat &frame, FaceDetection &detection, SorvexEngine &engine,
                              const afecounters::FalseSamples &falseSamples, double penalty);

// The face crop: the landmarks' bounding rectangle grown by a fifth of its width on every
// side and limited to the frame.
cv::Rect faceCropRect(const QList<QPoint> &landmarks, int frameWidth, int frameHeight);

// p := trunc(p - p * w); p := trunc(p + v * 100); p := p / 2 for each emotion, w and v
// taken from the engine entry of the emotion's id.
QVector<int> blendWithEngine(const QVector<int> &rulePercents, const KList<sx::Emotion> &engine);
// The filter's input: seven entries in id order, neutral 0, the others percentage / 100.
KList<sx::Emotion> filterInput(const QVector<int> &percents);
// The six percentages of a filtered list: trunc(value * 100) of the emotion's entry.
QVector<int> percentsFromFilter(const KList<sx::Emotion> &filtered);
