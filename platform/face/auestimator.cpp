#include "auestimator.h"

#include "facemodel.h"
#include "faceprocessor.h"
#include "landmarkindex.h"

#include <algorithm>
#include <cmath>

namespace {

using M = AuEstimator;
namespace L = Landmark;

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

// The landmarks as the mean face would show them seen from the front: each point's offset from
// where the turned mean face projects it, brought back into the face's own plane. A turned
// head foreshortens and shifts every distance in the image; what is left after the turn is
// the person's shape and expression.
std::vector<cv::Point2f> frontalised(const std::vector<cv::Point2f> &landmarks,
                                     const HeadPoseEstimator::Pose &pose)
{
    const auto &model = FaceModel::points3d();
    const cv::Matx33d &r = pose.matrix;
    const double f = pose.camera(0, 0);
    const cv::Point2d principal(pose.camera(0, 2), pose.camera(1, 2));
    // Offsets in the image plane back into the face plane: the inverse of the rotation's
    // upper 2x2 block, which maps the face plane onto the image plane.
    const double det = r(0, 0) * r(1, 1) - r(0, 1) * r(1, 0);
    if (!(std::abs(det) > 0.2) || !(f > 0))
        return landmarks;
    const cv::Matx22d back(r(1, 1) / det, -r(0, 1) / det, -r(1, 0) / det, r(0, 0) / det);
    std::vector<cv::Point2f> result;
    result.reserve(landmarks.size());
    for (size_t i = 0; i < landmarks.size(); ++i) {
        if (i >= model.size()) {
            result.push_back(landmarks[i]);
            continue;
        }
        const cv::Vec3d x = r * cv::Vec3d(model[i].x, model[i].y, model[i].z) + pose.translation;
        if (!(x[2] > 1.0))
            return landmarks;
        const double pixelsPerMm = f / x[2];
        const cv::Point2d projected(principal.x + x[0] * pixelsPerMm,
                                    principal.y + x[1] * pixelsPerMm);
        const cv::Vec2d offset = back *
            cv::Vec2d((landmarks[i].x - projected.x) / pixelsPerMm,
                      (landmarks[i].y - projected.y) / pixelsPerMm);
        result.emplace_back(float(model[i].x + offset[0]), float(model[i].y + offset[1]));
    }
    return result;
}

float midY(const std::vector<cv::Point2f> &p, int i, int j)
{
    return (p[i].y + p[j].y) * 0.5f;
}

// Indexed by FaceProcessor::AUName: the tolerance between people (against the population's
// neutral face only a clear movement counts), within one face (landmark jitter, against the
// person's own neutral face) and the displacement per intensity point. The population
// tolerances are the 98th percentile of the displacements of about a thousand neutral
// photographs from their median face (auneutral.inc); "sorvex-bench auneutral" rebuilds both
// tables from labelled photographs.
const AuEstimator::AuScale auScales[AuEstimator::auCount] = {
#include "autolerances.inc"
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
    // The zygomatic muscle pulls the corners outwards and up towards the cheekbones, above the
    // middle of the upper lip; a raised upper lip (a snarl) lifts the corners with the middle.
    const double smile = widening + 0.6 * down(M::CornerDepth) + 0.5 * down(M::CornerBelowUpperLip);
    const double opening = b[M::EyeOpening] > 0.1f ? f[M::EyeOpening] / b[M::EyeOpening] : 1.0;
    std::array<double, AuEstimator::auCount> d {};
    d[FP::AU01] =
        up(M::BrowInnerHeight) + 0.3 * up(M::BrowMiddleHeight) - 0.3 * up(M::BrowOuterHeight);
    d[FP::AU02] =
        up(M::BrowOuterHeight) + 0.3 * up(M::BrowMiddleHeight) - 0.3 * up(M::BrowInnerHeight);
    // A broad smile squeezes the eyes and pulls the brows' landmarks down with them.
    d[FP::AU04] = 0.5 * down(M::BrowInnerHeight) + 0.5 * down(M::BrowMiddleHeight) +
        0.7 * down(M::BrowGap) - 0.4 * std::max(0.0, smile);
    d[FP::AU05] = up(M::UpperLidHeight) + 0.5 * up(M::EyeOpening);
    d[FP::AU06] = down(M::LowerLidDepth) + 0.25 * std::max(0.0, cornerRise);
    d[FP::AU07] = (1.0 - opening) + 0.05 * down(M::LowerLidDepth);
    d[FP::AU09] = down(M::NoseWingDepth) + 0.3 * down(M::UpperLipDepth);
    d[FP::AU10] = down(M::UpperLipDepth) + 0.3 * down(M::NoseWingDepth);
    d[FP::AU12] = smile;
    d[FP::AU14] =
        (0.5 * widening + 0.5 * std::max(0.0, down(M::CornerBelowUpperLip))) * lipsClosed -
        std::max(0.0, down(M::CornerDepth));
    d[FP::AU15] = (up(M::CornerBelowUpperLip) + 0.5 * up(M::CornerDepth)) * lipsClosed;
    d[FP::AU17] = down(M::ChinBelowLip) * lipsClosed;
    d[FP::AU20] = widening - std::max(0.0, cornerRise) * 1.5;
    d[FP::AU23] = down(M::LipThickness) * lipsClosed;
    d[FP::AU25] = up(M::LipGap);
    // A dropped jaw parts the lips and lowers the chin; the chin's length alone differs more
    // between people than a jaw drop moves it.
    d[FP::AU26] = up(M::LipGap) + 0.5 * up(M::ChinDepth);
    d[FP::AU28] = down(M::LipThickness) * lipsClosed;
    d[FP::AU45] = 1.0 - opening;
    return d;
}

AuEstimator::Measures AuEstimator::measure(const std::vector<cv::Point2f> &landmarks)
{
    if (landmarks.size() < size_t(FaceModel::pointCount))
        return {};
    HeadPoseEstimator estimator;
    HeadPoseEstimator::Pose pose;
    bool posed = false;
    try {
        posed = estimator.estimate(landmarks, cv::Size(1, 1), &pose);
    } catch (const cv::Exception &) {
        posed = false;
    }
    return posed ? measure(landmarks, pose) : measureAligned(toMeanFace(landmarks));
}

AuEstimator::Measures AuEstimator::measure(const std::vector<cv::Point2f> &landmarks,
                                           const HeadPoseEstimator::Pose &pose)
{
    if (landmarks.size() < size_t(FaceModel::pointCount))
        return {};
    return measureAligned(toMeanFace(frontalised(landmarks, pose)));
}

AuEstimator::Measures AuEstimator::measureAligned(const std::vector<cv::Point2f> &p)
{
    Measures m {};
    const float leftCorners = midY(p, L::leftEyeOuter, L::leftEyeInner);
    const float rightCorners = midY(p, L::rightEyeInner, L::rightEyeOuter);
    m[BrowInnerHeight] = ((p[L::leftEyeInner].y - p[L::leftBrowInner].y) +
                          (p[L::rightEyeInner].y - p[L::rightBrowInner].y)) *
        0.5f;
    m[BrowOuterHeight] =
        ((p[L::leftEyeOuter].y - midY(p, L::leftBrowOuter, L::leftBrowOuterMiddle)) +
         (p[L::rightEyeOuter].y - midY(p, L::rightBrowOuterMiddle, L::rightBrowOuter))) *
        0.5f;
    m[BrowMiddleHeight] = ((leftCorners - midY(p, L::leftBrowMiddle, L::leftBrowInnerMiddle)) +
                           (rightCorners - midY(p, L::rightBrowInnerMiddle, L::rightBrowMiddle))) *
        0.5f;
    m[BrowGap] = p[L::rightBrowInner].x - p[L::leftBrowInner].x;
    m[EyeOpening] = ((p[L::leftLowerLidOuter].y - p[L::leftUpperLidOuter].y) +
                     (p[L::leftLowerLidInner].y - p[L::leftUpperLidInner].y) +
                     (p[L::rightLowerLidInner].y - p[L::rightUpperLidInner].y) +
                     (p[L::rightLowerLidOuter].y - p[L::rightUpperLidOuter].y)) *
        0.25f;
    m[UpperLidHeight] = ((leftCorners - midY(p, L::leftUpperLidOuter, L::leftUpperLidInner)) +
                         (rightCorners - midY(p, L::rightUpperLidInner, L::rightUpperLidOuter))) *
        0.5f;
    m[LowerLidDepth] = ((midY(p, L::leftLowerLidInner, L::leftLowerLidOuter) - leftCorners) +
                        (midY(p, L::rightLowerLidOuter, L::rightLowerLidInner) - rightCorners)) *
        0.5f;
    m[MouthWidth] = float(cv::norm(p[L::rightMouthCorner] - p[L::leftMouthCorner]));
    m[CornerDepth] = midY(p, L::leftMouthCorner, L::rightMouthCorner) - p[L::noseBase].y;
    m[CornerBelowUpperLip] =
        midY(p, L::leftMouthCorner, L::rightMouthCorner) - p[L::upperLipInner].y;
    m[UpperLipDepth] = p[L::upperLipTop].y - p[L::noseBase].y;
    m[NoseWingDepth] =
        midY(p, L::leftNoseWing, L::rightNoseWing) - midY(p, L::leftEyeInner, L::rightEyeInner);
    m[LipGap] = ((p[L::lowerLipInner].y - p[L::upperLipInner].y) +
                 (p[L::lowerLipInnerLeft].y - p[L::upperLipInnerLeft].y) +
                 (p[L::lowerLipInnerRight].y - p[L::upperLipInnerRight].y)) /
        3.0f;
    m[ChinDepth] = p[L::chin].y - p[L::noseBase].y;
    m[LipThickness] = (p[L::upperLipInner].y - p[L::upperLipTop].y) +
        (p[L::lowerLipBottom].y - p[L::lowerLipInner].y);
    m[ChinBelowLip] = p[L::chin].y - p[L::lowerLipBottom].y;
    return m;
}

AuEstimator::AuScale AuEstimator::scale(int au)
{
    return au >= 0 && au < auCount ? auScales[au] : AuScale {};
}

const AuEstimator::Measures &AuEstimator::populationNeutral()
{
    // Median measures of neutral frontal photographs; "sorvex-bench auneutral" rebuilds them.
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
        const AuScale &rule = auScales[i];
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
