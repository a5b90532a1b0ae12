#pragma once

#include "klist.h"
#include "sxemotion.h"

#include <QMap>
#include <QVector>

#include <cstdint>

// The conflict filter of an emotion estimate. A plain function, safe on any thread.
namespace afecounters {

// False samples per engine id: each sample is a list of AU values (0..100, indexed by
// FaceProcessor::AUName), as SorvexEngine::getFalseSample makes them.
using FalseSamples = QMap<std::uint8_t, QVector<KList<double>>>;

// Rewrites the seven emotion values in place (the list always leaves with seven entries in
// id order, missing ones added as 0, values kept within 0..1):
// 1. Each emotion that has false samples is lowered by how near the current AU pattern
//    lies to the nearest of them: value *= (1 - nearness) ^ (10 * penalty), nearness 1
//    for the same pattern, falling off with the distance (see sampleNearness).
// 2. Pairs of emotions that cannot both be high (happy against sadness, anger, disgust and
//    fear; surprise against anger, sadness and disgust) are settled when both lie above
//    threshold: the emotion whose standard AUs the AU values support better (support)
//    keeps its value; the other is scaled by the ratio of the supports and brought to the
//    threshold at most.
// 3. Neutral becomes 1 minus the strongest emotion.
void FindAfeConflicts(KList<sx::Emotion> &emotions, KList<double> &aus, double threshold,
                      double penalty, FalseSamples falseSamples);

// How near an AU pattern lies to a false sample of emotion id: exp(-(d / 12)^2), d the
// root mean square difference over the AUs both hold, the emotion's standard AUs weighing
// three times as much as the others; 0 when they share no AU.
double sampleNearness(const KList<double> &aus, const KList<double> &sample, int id);

// The mean of the AU values (as 0..1) of the emotion's standard AUs.
double support(const KList<double> &aus, int id);

} // namespace afecounters
