#include "auestimator.h"

#include "facemodel.h"
#include "faceprocessor.h"

#include <algorithm>
#include <cmath>

namespace {

using M = AuEstimator;

// AU indexes are FaceProcessor::AUName values.
using FP = FaceProcessor;

// Points for the similarity into the mean face: eye corners and the nose.
const int alignPoints[] = { 27, 28, 29, 30, 33, 36, 39, 42, 45 };

// Calm frames kept for the personal baseline (about a minute of video at 25 fps), the number
// of them at which the personal baseline has half the weight, and the AU level (normed) under
// which a frame counts as calm.
constexpr size_t calmCapacity = 1500;
constexpr double calmHalfWeight = 25.0;
constexpr double calmLevel = 30.0;

std::vector<cv::Point2f> toMeanFace(const std::vector<cv::Point2f> &landmarks)
{
    const auto &model = FaceModel::points2d();
    cv::Point2f sourceCentre, targetCentre;
    for (int i : alignPoints) {
        sourceCentre += landmarks[i];
        targetCentre += model[i];
    }
    const float n = float(std::size(alignPoints));
    sourceCentre /= n;
    targetCentre /= n;
    double norm = 0, a = 0, b = 0;
    for (int i : alignPoints) {
        const cv::Point2f p = landmarks[i] - sourceCentre;
        const cv::Point2f q = model[i] - targetCentre;
        norm += p.dot(p);
        a += p.x * q.x + p.y * q.y;
        b += p.x * q.y - p.y * q.x;
    }
    if (norm <= 0)
        norm = 1;
    a /= norm;
    b /= norm;
    std::vector<cv::Point2f> aligned;
    aligned.reserve(landmarks.size());
    for (const auto &point : landmarks) {
        const cv::Point2f p = point - sourceCentre;
        aligned.emplace_back(float(a * p.x - b * p.y) + targetCentre.x,
                             float(b * p.x + a * p.y) + targetCentre.y);
    }
    return aligned;
}

float midY(const std::vector<cv::Point2f> &p, int i, int j)
{
    return (p[i].y + p[j].y) * 0.5f;
}

// One AU: the tolerance on its displacement between people (the spread of neutral faces:
// against the population's neutral face only a clear movement counts) and within one face
// (landmark jitter, against the person's own neutral face), and the displacement per
// intensity point. Tolerances were set on a set of neutral frontal photographs so that
// nearly all of them stay under a normed 15.
struct AuRule
{
    double populationTolerance;
    double personalTolerance;
    double unit;
};

// Indexed by FaceProcessor::AUName.
const AuRule auRules[AuEstimator::auCount] = {
    { 9.0, 1.0, 1.2 }, // AU01 inner brow raiser
    { 12.7, 1.0, 1.2 }, // AU02 outer brow raiser
    { 9.3, 0.8, 0.9 }, // AU04 brow lowerer
    { 2.3, 0.5, 0.5 }, // AU05 upper lid raiser
    { 2.3, 0.5, 0.6 }, // AU06 cheek raiser
    { 0.37, 0.1, 0.07 }, // AU07 lid tightener (share of the opening)
    { 8.6, 0.8, 0.8 }, // AU09 nose wrinkler
    { 7.8, 0.8, 0.8 }, // AU10 upper lip raiser
    { 4.6, 0.8, 1.0 }, // AU12 lip corner puller
    { 1.7, 0.8, 1.4 }, // AU14 dimpler
    { 2.3, 0.8, 0.8 }, // AU15 lip corner depressor
    { 4.6, 1.0, 1.2 }, // AU17 chin raiser
    { 4.1, 1.2, 1.4 }, // AU20 lip stretcher
    { 3.6, 0.8, 0.7 }, // AU23 lip tightener
    { 9.0, 1.2, 1.2 }, // AU25 lips part
    { 6.5, 1.5, 2.0 }, // AU26 jaw drop
    { 5.0, 2.5, 0.6 }, // AU28 lip suck
    { 0.45, 0.35, 0.1 }, // AU45 blink (share of the opening)
};

} // namespace

std::array<double, AuEstimator::auCount> AuEstimator::displacements(const Measures &f,
                                                                    const Measures &b)
{
    auto up = [&](int m) {
        return double(f[m] - b[m]);
    };
    auto down = [&](int m) {
        return double(b[m] - f[m]);
    };
    const double lipsClosed = std::clamp(1.0 - std::max(0.0, up(M::LipGap)) / 4.0, 0.0, 1.0);
    // Smiling lifts the corners above the middle of the upper lip; raising the upper lip (a
    // snarl) or dropping the jaw does not.
    const double cornerRise = 0.5 * down(M::CornerDepth) + down(M::CornerBelowUpperLip);
    const double widening = up(M::MouthWidth);
    const double opening = b[M::EyeOpening] > 0.1f ? f[M::EyeOpening] / b[M::EyeOpening] : 1.0;
    std::array<double, AuEstimator::auCount> d {};
    d[FP::AU01] =
        up(M::BrowInnerHeight) + 0.3 * up(M::BrowMiddleHeight) - 0.3 * up(M::BrowOuterHeight);
    d[FP::AU02] =
        up(M::BrowOuterHeight) + 0.3 * up(M::BrowMiddleHeight) - 0.3 * up(M::BrowInnerHeight);
    // A broad smile squeezes the eyes and pulls the brows' landmarks down with them.
    d[FP::AU04] = 0.5 * down(M::BrowInnerHeight) + 0.5 * down(M::BrowMiddleHeight) +
        0.7 * down(M::BrowGap) - 0.4 * std::max(0.0, cornerRise + 0.35 * widening);
    d[FP::AU05] = up(M::UpperLidHeight) + 0.5 * up(M::EyeOpening);
    d[FP::AU06] = down(M::LowerLidDepth) + 0.25 * std::max(0.0, cornerRise);
    d[FP::AU07] = (1.0 - opening) + 0.05 * down(M::LowerLidDepth);
    d[FP::AU09] = down(M::NoseWingDepth) + 0.3 * down(M::UpperLipDepth);
    d[FP::AU10] = down(M::UpperLipDepth) + 0.3 * down(M::NoseWingDepth);
    d[FP::AU12] = cornerRise + 0.35 * widening;
    d[FP::AU14] =
        (0.5 * widening + 0.5 * std::max(0.0, down(M::CornerBelowUpperLip))) * lipsClosed -
        std::max(0.0, down(M::CornerDepth));
    d[FP::AU15] = (up(M::CornerBelowUpperLip) + 0.5 * up(M::CornerDepth)) * lipsClosed;
    d[FP::AU17] = down(M::ChinBelowLip) * lipsClosed;
    d[FP::AU20] = widening - std::max(0.0, cornerRise) * 1.5;
    d[FP::AU23] = down(M::LipThickness) * lipsClosed;
    d[FP::AU25] = up(M::LipGap);
    d[FP::AU26] = up(M::ChinDepth);
    d[FP::AU28] = down(M::LipThickness) * lipsClosed;
    d[FP::AU45] = 1.0 - opening;
    return d;
}

AuEstimator::Measures AuEstimator::measure(const std::vector<cv::Point2f> &landmarks)
{
    Measures m {};
    if (landmarks.size() < size_t(FaceModel::pointCount))
        return m;
    const std::vector<cv::Point2f> p = toMeanFace(landmarks);
    const float leftCorners = midY(p, 36, 39);
    const float rightCorners = midY(p, 42, 45);
    m[BrowInnerHeight] = ((p[39].y - p[21].y) + (p[42].y - p[22].y)) * 0.5f;
    m[BrowOuterHeight] = ((p[36].y - midY(p, 17, 18)) + (p[45].y - midY(p, 25, 26))) * 0.5f;
    m[BrowMiddleHeight] =
        ((leftCorners - midY(p, 19, 20)) + (rightCorners - midY(p, 23, 24))) * 0.5f;
    m[BrowGap] = p[22].x - p[21].x;
    m[EyeOpening] =
        ((p[41].y - p[37].y) + (p[40].y - p[38].y) + (p[47].y - p[43].y) + (p[46].y - p[44].y)) *
        0.25f;
    m[UpperLidHeight] = ((leftCorners - midY(p, 37, 38)) + (rightCorners - midY(p, 43, 44))) * 0.5f;
    m[LowerLidDepth] = ((midY(p, 40, 41) - leftCorners) + (midY(p, 46, 47) - rightCorners)) * 0.5f;
    m[MouthWidth] = float(cv::norm(p[54] - p[48]));
    m[CornerDepth] = midY(p, 48, 54) - p[33].y;
    m[CornerBelowUpperLip] = midY(p, 48, 54) - p[62].y;
    m[UpperLipDepth] = p[51].y - p[33].y;
    m[NoseWingDepth] = midY(p, 31, 35) - midY(p, 39, 42);
    m[LipGap] = ((p[66].y - p[62].y) + (p[67].y - p[61].y) + (p[65].y - p[63].y)) / 3.0f;
    m[ChinDepth] = p[8].y - p[33].y;
    m[LipThickness] = (p[62].y - p[51].y) + (p[57].y - p[66].y);
    m[ChinBelowLip] = p[8].y - p[57].y;
    return m;
}

const AuEstimator::Measures &AuEstimator::populationNeutral()
{
    // Median measures of neutral frontal photographs.
    static const Measures neutral = {
#include "auneutral.inc"
    };
    return neutral;
}

AuEstimator::Result AuEstimator::evaluate(const Measures &face, const Measures &baseline,
                                          double personal)
{
    personal = std::clamp(personal, 0.0, 1.0);
    const auto d = displacements(face, baseline);
    Result result;
    for (int i = 0; i < auCount; ++i) {
        const AuRule &rule = auRules[i];
        const double tolerance =
            rule.populationTolerance * (1.0 - personal) + rule.personalTolerance * personal;
        const double intensity = std::clamp((d[i] - tolerance) / rule.unit, 0.0, 5.0);
        result.intensity[i] = float(intensity);
        result.normed[i] = int(std::lround(intensity * 20.0));
        result.presence[i] = intensity >= 1.0;
    }
    return result;
}

AuEstimator::Result AuEstimator::evaluateStill(const Measures &face) const
{
    if (m_calibrated)
        return evaluate(face, m_neutral, 1.0);
    return evaluate(face, populationNeutral(), 0.0);
}

AuEstimator::Result AuEstimator::estimate(const Measures &face)
{
    const Result result = evaluate(face, currentBaseline(), personalShare());
    if (m_calibrated)
        return result;
    const int strongest = *std::max_element(result.normed.begin(), result.normed.end());
    if (strongest < calmLevel) {
        if (m_calm.size() >= calmCapacity)
            m_calm.pop_front();
        m_calm.push_back(face);
        ++m_added;
    }
    return result;
}

void AuEstimator::reset()
{
    // A calibration belongs to the person, not to the sequence: it stays.
    m_calm.clear();
    m_added = 0;
    m_baselineAt = 0;
}

void AuEstimator::setNeutral(const Measures &face)
{
    reset();
    m_neutral = face;
    m_calibrated = true;
}

double AuEstimator::personalShare() const
{
    if (m_calibrated)
        return 1.0;
    const double n = double(m_calm.size());
    return n / (n + calmHalfWeight);
}

const AuEstimator::Measures &AuEstimator::currentBaseline()
{
    if (m_calibrated)
        return m_neutral;
    if (m_calm.empty())
        return populationNeutral();
    // Medians over many frames move slowly: once there are enough, every tenth calm frame.
    const bool stale =
        m_added != m_baselineAt && (m_calm.size() < 100 || m_added >= m_baselineAt + 10);
    if (stale) {
        m_baseline = medianBaseline();
        m_baselineAt = m_added;
    }
    return m_baseline;
}

AuEstimator::Measures AuEstimator::medianBaseline() const
{
    const Measures &population = populationNeutral();
    const double share = personalShare();
    Measures result;
    std::vector<float> values(m_calm.size());
    for (int m = 0; m < measureCount; ++m) {
        for (size_t i = 0; i < m_calm.size(); ++i)
            values[i] = m_calm[i][m];
        auto middle = values.begin() + values.size() / 2;
        std::nth_element(values.begin(), middle, values.end());
        result[m] = float(population[m] * (1.0 - share) + *middle * share);
    }
    return result;
}
