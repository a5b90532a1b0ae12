#include "sorvexengine.h"

#include "appearancemodel.h"
#include "auestimator.h"
#include "faceprocessor.h"
#include "landmarkindex.h"

#include <QLineF>
#include <QMutexLocker>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>

namespace {

constexpr int shapePointCount = Landmark::shapeCount;
// The nose tip's height below the eye line of an average face, in eye distances.
constexpr double noseTipHeight = 0.40;

// Indexed by SorvexEngine::Measure: the keys of the measures in a calibration.
const char *const measureNames[] = {
    "innerBrow", "outerBrow",    "browGap",   "browHeight", "eyeOpening",   "upperLid",
    "lowerLid",  "cheek",        "noseBase",  "upperLip",   "cornerHeight", "mouthWidth",
    "lipHeight", "mouthOpening", "jawLength", "asymmetry",
};
static_assert(std::size(measureNames) == SorvexEngine::MeasureCount, "a name per measure");

// An average neutral face in the face frame (eye-centre distance 1), the reference of
// the action units while no calibration is set and of the neutral face's own units.
constexpr SorvexEngine::Measures averageNeutral = {
    0.24, 0.25, 0.44, 0.30, 0.10, 0.056, 0.026, 1.10, 0.57, 0.24, 0.04, 0.88, 0.17, 0.03, 0.88, 0.0,
};

// Faces whose eye centres are closer than this (pixels) are not measured at all; up to
// fullSizeEyeDistance the landmark noise still weighs on the estimate.
constexpr double minEyeDistance = 6.0;
constexpr double fullSizeEyeDistance = 40.0;

// How far the engine's estimate may replace the rule estimate on a well measured face.
constexpr double baseWeight = 0.6;

double ramp(double x, double from, double to)
{
    return std::clamp((x - from) / (to - from), 0.0, 1.0);
}

// Landmark positions in a frame centred between the eye centres, x along the eye line,
// y downwards, unit = eye-centre distance.
class FaceFrame
{
public:
    explicit FaceFrame(const QVector<QPointF> &points) : m_points(points)
    {
        m_leftEye = mean(Landmark::leftEyeFirst, Landmark::leftEyeLast);
        m_rightEye = mean(Landmark::rightEyeFirst, Landmark::rightEyeLast);
        const QPointF axis = m_rightEye - m_leftEye;
        m_eyeDistance = std::hypot(axis.x(), axis.y());
        if (m_eyeDistance > 0) {
            m_ex = axis / m_eyeDistance;
            m_ey = QPointF(-m_ex.y(), m_ex.x());
        }
        m_origin = (m_leftEye + m_rightEye) / 2.0;
        // The nose tip hardly moves with expressions: its height below the eye line is the
        // unit across the eye line (scaled to about an eye distance), which also follows
        // the foreshortening of a nodding head. A degenerate nose falls back to the eyes.
        const double nose = rawY(Landmark::noseTip);
        m_heightUnit = nose > 0.2 ? nose / noseTipHeight : 1.0;
    }

    double eyeDistance() const { return m_eyeDistance; }

    // Height below the eye line.
    double y(int i) const { return rawY(i) / m_heightUnit; }
    double meanY(int from, int to) const
    {
        double sum = 0;
        for (int i = from; i <= to; ++i)
            sum += y(i);
        return sum / (to - from + 1);
    }
    double distance(int a, int b) const { return distance(m_points[a], m_points[b]); }
    double distance(const QPointF &a, const QPointF &b) const
    {
        return std::hypot(a.x() - b.x(), a.y() - b.y()) / m_eyeDistance;
    }
    QPointF point(int i) const { return m_points[i]; }
    QPointF leftEye() const { return m_leftEye; }
    QPointF rightEye() const { return m_rightEye; }

private:
    double rawY(int i) const
    {
        const QPointF d = m_points[i] - m_origin;
        return (d.x() * m_ey.x() + d.y() * m_ey.y()) / m_eyeDistance;
    }
    QPointF mean(int from, int to) const
    {
        QPointF sum;
        for (int i = from; i <= to; ++i)
            sum += m_points[i];
        return sum / double(to - from + 1);
    }

    QVector<QPointF> m_points;
    QPointF m_leftEye, m_rightEye, m_origin, m_ex, m_ey;
    double m_eyeDistance = 0;
    double m_heightUnit = 1.0;
};

struct Measured
{
    SorvexEngine::Measures measures {};
    double eyeDistance = 0; // pixels
};

std::optional<Measured> measure(const QVector<QPointF> &points)
{
    if (points.size() < shapePointCount)
        return std::nullopt;
    for (int i = 0; i < shapePointCount; ++i) {
        if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y()))
            return std::nullopt;
    }
    const FaceFrame f(points);
    if (!(f.eyeDistance() >= minEyeDistance))
        return std::nullopt;

    using E = SorvexEngine;
    namespace L = Landmark;
    Measured m;
    m.eyeDistance = f.eyeDistance();
    auto &v = m.measures;
    v[E::InnerBrow] = -(f.y(L::leftBrowInner) + f.y(L::rightBrowInner)) / 2;
    v[E::OuterBrow] = -(f.y(L::leftBrowOuter) + f.y(L::leftBrowOuterMiddle) +
                        f.y(L::rightBrowOuterMiddle) + f.y(L::rightBrowOuter)) /
        4;
    v[E::BrowGap] = f.distance(L::leftBrowInner, L::rightBrowInner);
    v[E::BrowHeight] = -f.meanY(L::leftBrowOuter, L::rightBrowOuter);
    v[E::EyeOpening] = (f.distance(L::leftUpperLidOuter, L::leftLowerLidOuter) +
                        f.distance(L::leftUpperLidInner, L::leftLowerLidInner) +
                        f.distance(L::rightUpperLidInner, L::rightLowerLidInner) +
                        f.distance(L::rightUpperLidOuter, L::rightLowerLidOuter)) /
        4;
    // Lids against the line through the eye corners.
    const double cornersY = (f.y(L::leftEyeOuter) + f.y(L::leftEyeInner) + f.y(L::rightEyeInner) +
                             f.y(L::rightEyeOuter)) /
        4;
    v[E::UpperLid] = cornersY -
        (f.y(L::leftUpperLidOuter) + f.y(L::leftUpperLidInner) + f.y(L::rightUpperLidInner) +
         f.y(L::rightUpperLidOuter)) /
            4;
    v[E::LowerLid] = (f.y(L::leftLowerLidInner) + f.y(L::leftLowerLidOuter) +
                      f.y(L::rightLowerLidOuter) + f.y(L::rightLowerLidInner)) /
            4 -
        cornersY;
    v[E::CheekDistance] = (f.distance(L::leftEyeOuter, L::leftMouthCorner) +
                           f.distance(L::rightEyeOuter, L::rightMouthCorner)) /
        2;
    v[E::NoseBase] = f.meanY(L::leftNoseWing, L::rightNoseWing);
    v[E::UpperLip] = f.y(L::upperLipTop) - f.y(L::noseBase);
    // Against the inner upper lip, which a smile leaves and a raised upper lip takes along.
    v[E::CornerHeight] =
        (f.y(L::leftMouthCorner) + f.y(L::rightMouthCorner)) / 2 - f.y(L::upperLipInner);
    v[E::MouthWidth] = f.distance(L::leftMouthCorner, L::rightMouthCorner);
    v[E::LipThickness] = (f.y(L::lowerLipBottom) - f.y(L::lowerLipInner)) +
        (f.y(L::upperLipInner) - f.y(L::upperLipTop));
    v[E::MouthOpening] = std::max(0.0, f.y(L::lowerLipInner) - f.y(L::upperLipInner));
    v[E::JawLength] = f.y(L::chin) - f.y(L::noseBase);
    v[E::Asymmetry] = f.distance(f.point(L::noseTip), f.leftEye()) -
        f.distance(f.point(L::noseTip), f.rightEye());
    return m;
}

std::optional<Measured> measure(const KList<QPoint> &landmarks)
{
    QVector<QPointF> points;
    points.reserve(landmarks.size());
    for (const QPoint &p : landmarks)
        points << QPointF(p);
    return measure(points);
}

// Engine action units (0..1, FaceProcessor::AUName order) of a face against a reference.
QVector<double> unitsAgainst(const SorvexEngine::Measures &c, const SorvexEngine::Measures &n)
{
    using E = SorvexEngine;
    using F = FaceProcessor;
    auto d = [&](int i) {
        return c[i] - n[i];
    };
    // Relative changes where the measure's own size varies much between faces.
    const double eye = d(E::EyeOpening) / std::max(n[E::EyeOpening], 0.05);
    const double upperLid = d(E::UpperLid) / std::max(n[E::UpperLid], 0.03);
    const double lowerLid = d(E::LowerLid) / std::max(n[E::LowerLid], 0.03);
    const double width = d(E::MouthWidth) / std::max(n[E::MouthWidth], 0.1);
    const double lips = d(E::LipThickness) / std::max(n[E::LipThickness], 0.05);
    const double jaw = d(E::JawLength) / std::max(n[E::JawLength], 0.3);
    const double cornerUp = ramp(-d(E::CornerHeight), 0.015, 0.08);
    const double widened = ramp(width, 0.04, 0.20);
    // A dropped jaw pulls the corners down with it; that is no corner depressor.
    const double cornerDown = d(E::CornerHeight) - 0.3 * std::max(0.0, d(E::MouthOpening));

    QVector<double> u(F::auCount, 0.0);
    u[F::AU01] = ramp(d(E::InnerBrow), 0.02, 0.10);
    u[F::AU02] = ramp(d(E::OuterBrow), 0.02, 0.10);
    u[F::AU04] =
        0.5 * ramp(-d(E::BrowGap), 0.015, 0.08) + 0.5 * ramp(-d(E::BrowHeight), 0.015, 0.08);
    u[F::AU05] = ramp(upperLid, 0.15, 0.60);
    u[F::AU06] = 0.6 * ramp(-d(E::CheekDistance), 0.01, 0.06) + 0.4 * ramp(-lowerLid, 0.10, 0.50);
    u[F::AU07] = ramp(-lowerLid, 0.15, 0.60);
    u[F::AU09] = ramp(-d(E::NoseBase), 0.015, 0.06);
    u[F::AU10] = ramp(-d(E::UpperLip), 0.015, 0.06);
    // Wider lips count for a smile only with raised corners.
    u[F::AU12] = 0.65 * cornerUp + 0.35 * widened * std::min(1.0, 3.0 * cornerUp);
    u[F::AU15] = ramp(cornerDown, 0.015, 0.06);
    u[F::AU17] = ramp(-d(E::JawLength), 0.02, 0.08);
    u[F::AU20] = widened * (1.0 - cornerUp);
    u[F::AU23] = ramp(-lips, 0.10, 0.40);
    u[F::AU25] = ramp(c[E::MouthOpening], 0.03, 0.10);
    u[F::AU26] = 0.5 * ramp(jaw, 0.04, 0.20) + 0.5 * ramp(d(E::MouthOpening), 0.04, 0.30);
    u[F::AU45] = ramp(-eye, 0.40, 0.80);
    return u;
}

// How far a face has gone towards a whole combination of units: half the mean, half the
// geometric mean, so that one strong unit alone counts for less than the full pattern.
double combinationOf(const QVector<double> &units, const QVector<int> &indexes)
{
    if (indexes.isEmpty())
        return 0.0;
    constexpr double floor = 0.02;
    double sum = 0;
    double logSum = 0;
    for (int i : indexes) {
        const double u = std::clamp(units.value(i), 0.0, 1.0);
        sum += u;
        logSum += std::log(std::max(u, floor));
    }
    const double mean = sum / indexes.size();
    const double geometric = std::exp(logSum / indexes.size());
    return std::clamp(0.5 * mean + 0.5 * (geometric <= floor ? 0.0 : geometric), 0.0, 1.0);
}

double maxOf(const QVector<double> &units, const QVector<int> &indexes)
{
    double best = 0;
    for (int i : indexes)
        best = std::max(best, units.value(i));
    return best;
}

std::vector<cv::Point2f> shapePoints(const KList<QPoint> &landmarks)
{
    std::vector<cv::Point2f> points;
    for (int i = 0; i < shapePointCount && i < landmarks.size(); ++i)
        points.emplace_back(float(landmarks.at(i).x()), float(landmarks.at(i).y()));
    return points;
}

QString processorKey(int measure)
{
    return QStringLiteral("fp.%1").arg(measure);
}

QString unitKey(int au)
{
    return QStringLiteral("au.") + FaceProcessor::AUNames().key(au);
}

QString appearanceKey(int id)
{
    return QStringLiteral("net.%1").arg(id);
}

} // namespace

SorvexEngine::SorvexEngine(QObject *parent)
    : QObject(parent), m_appearance(std::make_unique<AppearanceModel>())
{ }

SorvexEngine::~SorvexEngine() = default;

bool SorvexEngine::initValid() const
{
    QMutexLocker lock(&m_mutex);
    return m_calibration.valid;
}

SorvexEngine::Calibration SorvexEngine::calibration() const
{
    QMutexLocker lock(&m_mutex);
    return m_calibration;
}

KList<sx::Emotion> SorvexEngine::Process(const cv::Mat &face, const KList<QPoint> &landmarks,
                                         bool *ok, bool, AfeImage::AUDictionary *dictionary)
{
    if (ok)
        *ok = false;
    const Calibration neutral = calibration();
    const auto measured = measure(landmarks);
    if (!neutral.valid || !measured)
        return {};
    if (dictionary) {
        dictionary->clear();
        for (int i = 0; i < MeasureCount; ++i)
            dictionary->append({ QStringLiteral("m.") + measureNames[i], measured->measures[i] });
    }

    const QVector<double> units = unitsAgainst(measured->measures, neutral.measures);
    // The estimate leans on landmark precision (face size) and on a head turned the same
    // way as in the neutral face; a turned head distorts every measure.
    const double size = ramp(measured->eyeDistance, minEyeDistance, fullSizeEyeDistance);
    const double turn = std::abs(measured->measures[Asymmetry] - neutral.measures[Asymmetry]);
    const double reliability = size * (1.0 - ramp(turn, 0.08, 0.35));

    KList<sx::Emotion> result;
    result.append(sx::Emotion(sx::Neutral, 0.0));
    for (int id = 1; id < sx::emotionIdCount; ++id) {
        const QVector<int> &aus = sx::standardActionUnits(id);
        sx::Emotion emotion(std::uint8_t(id), combinationOf(units, aus));
        // A neutral face that already showed this emotion's units makes the movement
        // away from it a poorer measure of the emotion.
        const double shown = maxOf(neutral.neutralUnits, aus);
        emotion.weight = baseWeight * reliability * (1.0 - 0.5 * shown);
        result.append(emotion);
    }
    result[0].weight = baseWeight * reliability;
    addAppearance(face, landmarks, neutral, result);
    double strongest = 0;
    for (int id = 1; id < result.size(); ++id)
        strongest = std::max(strongest, result.at(id).value);
    result[0].value = 1.0 - strongest;
    if (ok)
        *ok = true;
    return result;
}

void SorvexEngine::addAppearance(const cv::Mat &face, const KList<QPoint> &landmarks,
                                 const Calibration &neutral, KList<sx::Emotion> &emotions)
{
    AppearanceModel::Values probabilities {};
    if (neutral.appearance.size() != AppearanceModel::idCount ||
        !m_appearance->sequenceProbabilities(face, landmarks, probabilities))
        return;
    AppearanceModel::Values baseline {};
    std::copy(neutral.appearance.cbegin(), neutral.appearance.cend(), baseline.begin());
    const AppearanceModel::Values moved = AppearanceModel::activation(probabilities, baseline);
    // The network reads texture (teeth, wrinkles, shading) that landmarks miss; on labelled
    // photographs every share of geometry (0.3, 0.15) ranked the expressions worse than none,
    // so the geometry is the engine's estimate only while the network is missing.
    for (int id = 1; id < emotions.size() && id < AppearanceModel::idCount; ++id)
        emotions[id].value = moved[size_t(id)];
}

AfeImage::AUDictionary SorvexEngine::CalcTestAUs(const cv::Mat &face,
                                                 const KList<QPoint> &landmarks, bool *ok)
{
    if (ok)
        *ok = false;
    const auto measured = measure(landmarks);
    if (!measured)
        return {};
    AfeImage::AUDictionary dictionary;
    for (int i = 0; i < MeasureCount; ++i)
        dictionary.append({ QStringLiteral("m.") + measureNames[i], measured->measures[i] });
    const QVector<double> units = unitsAgainst(measured->measures, averageNeutral);
    for (int au = 0; au < units.size(); ++au)
        dictionary.append({ unitKey(au), units[au] });
    const AuEstimator::Measures processor = AuEstimator::measure(shapePoints(landmarks));
    for (int m = 0; m < AuEstimator::measureCount; ++m)
        dictionary.append({ processorKey(m), double(processor[size_t(m)]) });
    dictionary.append({ QStringLiteral("face.width"), double(face.cols) });
    dictionary.append({ QStringLiteral("face.height"), double(face.rows) });
    dictionary.append({ QStringLiteral("face.eyeDistance"), measured->eyeDistance });
    AppearanceModel::Values appearance {};
    if (m_appearance->probabilities(face, landmarks, appearance)) {
        for (int id = 0; id < AppearanceModel::idCount; ++id)
            dictionary.append({ appearanceKey(id), appearance[size_t(id)] });
    }
    if (ok)
        *ok = true;
    return dictionary;
}

void SorvexEngine::SetInit(const AfeImage::AUDictionary &dictionary)
{
    QHash<QString, double> values;
    for (const auto &item : dictionary)
        values.insert(item.name, item.value);
    Calibration next;
    for (int i = 0; i < MeasureCount; ++i) {
        const auto found = values.constFind(QStringLiteral("m.") + measureNames[i]);
        if (found == values.constEnd() || !std::isfinite(*found))
            return;
        next.measures[i] = *found;
    }
    next.neutralUnits.fill(0.0, FaceProcessor::auCount);
    for (int au = 0; au < FaceProcessor::auCount; ++au)
        next.neutralUnits[au] = std::clamp(values.value(unitKey(au), 0.0), 0.0, 1.0);
    for (int m = 0; m < AuEstimator::measureCount; ++m) {
        const auto found = values.constFind(processorKey(m));
        if (found == values.constEnd() || !std::isfinite(*found)) {
            next.processorMeasures.clear();
            break;
        }
        next.processorMeasures.append(*found);
    }
    for (int id = 0; id < AppearanceModel::idCount; ++id) {
        const auto found = values.constFind(appearanceKey(id));
        if (found == values.constEnd() || !(*found >= 0.0 && *found <= 1.0)) {
            next.appearance.clear();
            break;
        }
        next.appearance.append(*found);
    }
    next.valid = true;
    QMutexLocker lock(&m_mutex);
    m_calibration = next;
}

QVector<double> SorvexEngine::actionUnits(const KList<QPoint> &landmarks) const
{
    const auto measured = measure(landmarks);
    if (!measured)
        return {};
    const Calibration neutral = calibration();
    return unitsAgainst(measured->measures, neutral.valid ? neutral.measures : averageNeutral);
}

KList<double> SorvexEngine::getFalseSample(const cv::Mat &frame, const KList<cv::Point2f> &points)
{
    Q_UNUSED(frame)
    KList<QPoint> landmarks;
    for (const cv::Point2f &p : points)
        landmarks.append(QPoint(qRound(p.x), qRound(p.y)));
    if (!measure(landmarks))
        return {};
    const Calibration neutral = calibration();
    AuEstimator::Measures baseline = AuEstimator::populationNeutral();
    double personal = 0.0;
    if (neutral.valid && neutral.processorMeasures.size() == AuEstimator::measureCount) {
        for (int m = 0; m < AuEstimator::measureCount; ++m)
            baseline[size_t(m)] = float(neutral.processorMeasures.at(m));
        personal = 1.0;
    }
    std::vector<cv::Point2f> shape;
    for (int i = 0; i < shapePointCount; ++i)
        shape.push_back(points.at(i));
    const AuEstimator::Result result =
        AuEstimator::evaluate(AuEstimator::measure(shape), baseline, personal);
    KList<double> sample;
    for (int value : result.normed)
        sample.append(double(value));
    return sample;
}
