/*
 * Makes emotion estimates agree with each other and with the measured action units. The list is
 * first brought to one clamped entry per id, which lets the later steps index it by id. False
 * samples then lower values, exclusive pairs are settled on the lowered values, and neutral is
 * derived last from what remains. Nothing is kept between calls.
 */
#include "afecounters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace afecounters {

namespace {

// A difference of 12 on every unit gives d = 1 and so a nearness of exp(-1), about 0.37.
constexpr double nearnessScale = 12.0;
constexpr double ownUnitWeight = 3.0;

// Expressions that exclude each other; fear and surprise, anger and disgust, sadness and
// fear share units and may well be high together.
constexpr std::array<std::pair<int, int>, 7> exclusivePairs = { {
    { sx::Happy, sx::Sadness },
    { sx::Happy, sx::Anger },
    { sx::Happy, sx::Disgust },
    { sx::Happy, sx::Fear },
    { sx::Surprise, sx::Anger },
    { sx::Surprise, sx::Sadness },
    { sx::Surprise, sx::Disgust },
} };

double clampValue(double value)
{
    // std::clamp alone would let NaN through.
    if (!std::isfinite(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

// Seven entries in id order, whatever came in.
KList<sx::Emotion> normalised(const KList<sx::Emotion> &input)
{
    KList<sx::Emotion> list;
    for (int id = 0; id < sx::emotionIdCount; ++id)
        list.append(sx::Emotion(std::uint8_t(id), 0.0));
    QVector<bool> seen(sx::emotionIdCount, false);
    for (const sx::Emotion &e : input) {
        // The first entry of a repeated id counts; ids beyond the table are dropped before they
        // can index it.
        if (e.id >= sx::emotionIdCount || seen[e.id])
            continue;
        seen[e.id] = true;
        list[e.id] = e;
        list[e.id].value = clampValue(e.value);
    }
    return list;
}

void applyFalseSamples(KList<sx::Emotion> &list, const KList<double> &aus, double penalty,
                       const FalseSamples &falseSamples)
{
    // Penalty 0 gives exponent 0, a factor of 1, and changes nothing; at penalty 0.1 a nearness of
    // 0.5 halves the value.
    const double exponent = 10.0 * std::max(0.0, penalty);
    for (auto it = falseSamples.constBegin(); it != falseSamples.constEnd(); ++it) {
        const int id = it.key();
        if (id <= sx::Neutral || id >= sx::emotionIdCount)
            continue;
        double nearest = 0;
        for (const KList<double> &sample : it.value())
            nearest = std::max(nearest, sampleNearness(aus, sample, id));
        if (nearest > 0)
            list[id].value *= std::pow(1.0 - nearest, exponent);
    }
}

void settlePairs(KList<sx::Emotion> &list, const KList<double> &aus, double threshold)
{
    // Table order matters: a loser ends at or below the threshold, so later pairs holding it are
    // skipped.
    for (const auto &[a, b] : exclusivePairs) {
        if (!(list[a].value > threshold && list[b].value > threshold))
            continue;
        const double supportA = support(aus, a);
        const double supportB = support(aus, b);
        bool aWins = supportA > supportB;
        // Nearly equal support: the stronger estimate wins.
        if (std::abs(supportA - supportB) < 0.02)
            aWins = list[a].value >= list[b].value;
        const int winner = aWins ? a : b;
        const int loser = aWins ? b : a;
        // With threshold 0.5, a loser at 0.8 and supports 0.6 and 0.3, the ratio 0.5 leaves 0.4. A
        // less supported winner of a near tie can push the ratio above 1, hence the cap below.
        const double ratio =
            support(aus, winner) > 0 ? support(aus, loser) / support(aus, winner) : 1.0;
        list[loser].value = std::min(threshold, list[loser].value * std::min(ratio, 1.0));
    }
}

} // namespace

double support(const KList<double> &aus, int id)
{
    const QVector<int> &units = sx::standardActionUnits(id);
    if (units.isEmpty())
        return 0.0;
    // A unit missing from a short list adds nothing but still counts in the divisor.
    double sum = 0;
    for (int au : units) {
        if (au < aus.size())
            sum += clampValue(aus.at(au) / 100.0);
    }
    return sum / units.size();
}

double sampleNearness(const KList<double> &aus, const KList<double> &sample, int id)
{
    const int common = std::min(aus.size(), sample.size());
    if (common == 0)
        return 0.0;
    const QVector<int> &own = sx::standardActionUnits(id);
    double sum = 0;
    double weights = 0;
    for (int i = 0; i < common; ++i) {
        const double a = aus.at(i), s = sample.at(i);
        if (!std::isfinite(a) || !std::isfinite(s))
            continue;
        const double weight = own.contains(i) ? ownUnitWeight : 1.0;
        sum += weight * (a - s) * (a - s);
        weights += weight;
    }
    if (weights == 0)
        return 0.0;
    const double d = std::sqrt(sum / weights) / nearnessScale;
    return std::exp(-d * d);
}

void FindAfeConflicts(KList<sx::Emotion> &emotions, KList<double> &aus, double threshold,
                      double penalty, FalseSamples falseSamples)
{
    KList<sx::Emotion> list = normalised(emotions);
    applyFalseSamples(list, aus, penalty, falseSamples);
    settlePairs(list, aus, threshold);
    // Starts after neutral, whose incoming value is thus ignored: a strongest emotion of 0.7
    // leaves neutral at 0.3.
    double strongest = 0;
    for (int id = 1; id < sx::emotionIdCount; ++id)
        strongest = std::max(strongest, list[id].value);
    list[sx::Neutral].value = 1.0 - strongest;
    emotions = list;
}

} // namespace afecounters
