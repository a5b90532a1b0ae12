// sorvex-bench auneutral LABELS.csv FOLDER: rebuilds the face processor's population neutral
// face and AU tolerances from labelled photographs and writes them to FOLDER as
// "auneutral.inc" and "autolerances.inc" (platform/face takes both as they are).
//
// The neutral face is the median of each measure over the neutral photographs. An AU's
// population tolerance is a high percentile of its displacement from that median over the
// same photographs (the 95th percentile between two neutral photographs of one person is
// printed, but these come from different days: the personal tolerance, the jitter within one
// sequence, stays as it is), and its unit (displacement per intensity point) puts the median
// photograph of the AU's own expression at intensity 4 above the tolerance; an AU without
// enough photographs of its expression, or whose measure does not separate it, keeps the
// unit it has.

#include "benchregistry.h"
#include "labelledphotos.h"

#include "auestimator.h"
#include "faceprocessor.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTextStream>
#include <QThread>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

using FP = FaceProcessor;
using Measures = AuEstimator::Measures;

// The expression whose photographs scale each AU.
const QMap<int, QString> scalingExpression {
    { FP::AU01, QStringLiteral("surprise") }, { FP::AU02, QStringLiteral("surprise") },
    { FP::AU04, QStringLiteral("anger") },    { FP::AU05, QStringLiteral("surprise") },
    { FP::AU06, QStringLiteral("happy") },    { FP::AU12, QStringLiteral("happy") },
    { FP::AU15, QStringLiteral("sadness") },  { FP::AU17, QStringLiteral("sadness") },
    { FP::AU26, QStringLiteral("surprise") },
};
constexpr int minimumScalingPhotos = 20;
constexpr double typicalIntensity = 5.0;
constexpr double tolerancePercentile = 0.98;

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, size_t(q * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}

std::optional<Measures> measuresOf(FaceProcessor &processor, const QString &path)
{
    const FaceDetection face = processor.detectSingle(cv::imread(path.toStdString()));
    if (!face.success)
        return std::nullopt;
    std::vector<cv::Point2f> points;
    for (int i = 0; i < 68; ++i)
        points.emplace_back(float(face.landmarks.at(i).x()), float(face.landmarks.at(i).y()));
    return AuEstimator::measure(points);
}

Measures medianOf(const QVector<LabelledPhoto> &photos,
                  const QVector<std::optional<Measures>> &measures)
{
    Measures median {};
    for (int m = 0; m < AuEstimator::measureCount; ++m) {
        std::vector<double> values;
        for (int i = 0; i < photos.size(); ++i) {
            if (measures.at(i) && photos.at(i).label == QLatin1String("neutral"))
                values.push_back((*measures.at(i))[size_t(m)]);
        }
        median[size_t(m)] = float(percentile(values, 0.5));
    }
    return median;
}

// Displacements of every photograph of a label from the baseline, per AU.
std::vector<std::vector<double>> displacementsOf(const QVector<LabelledPhoto> &photos,
                                                 const QVector<std::optional<Measures>> &measures,
                                                 const QString &label, const Measures &baseline)
{
    std::vector<std::vector<double>> result(AuEstimator::auCount);
    for (int i = 0; i < photos.size(); ++i) {
        if (!measures.at(i) || photos.at(i).label != label)
            continue;
        const auto d = AuEstimator::displacements(*measures.at(i), baseline);
        for (int au = 0; au < AuEstimator::auCount; ++au)
            result[size_t(au)].push_back(d[size_t(au)]);
    }
    return result;
}

// Displacements of a person's later neutral photographs from the first.
std::vector<std::vector<double>>
personalDisplacements(const QVector<LabelledPhoto> &photos,
                      const QVector<std::optional<Measures>> &measures)
{
    std::vector<std::vector<double>> result(AuEstimator::auCount);
    QMap<QString, int> first;
    for (int i = 0; i < photos.size(); ++i) {
        if (!measures.at(i) || photos.at(i).label != QLatin1String("neutral"))
            continue;
        if (!first.contains(photos.at(i).person)) {
            first.insert(photos.at(i).person, i);
            continue;
        }
        const auto d =
            AuEstimator::displacements(*measures.at(i), *measures.at(first[photos.at(i).person]));
        for (int au = 0; au < AuEstimator::auCount; ++au)
            result[size_t(au)].push_back(d[size_t(au)]);
    }
    return result;
}

bool writeText(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(text.toUtf8()) == text.toUtf8().size();
}

QString neutralTable(const Measures &median)
{
    QString text;
    for (float value : median)
        text += QString::number(double(value), 'f', 2) + QStringLiteral("f, ");
    return text.trimmed() + QLatin1Char('\n');
}

QString toleranceTable(const QVector<LabelledPhoto> &photos,
                       const QVector<std::optional<Measures>> &measures, const Measures &median,
                       QTextStream &out)
{
    const auto neutral = displacementsOf(photos, measures, QStringLiteral("neutral"), median);
    const auto personal = personalDisplacements(photos, measures);
    const QMap<QString, int> names = FP::AUNames();
    QString text;
    for (int au = 0; au < AuEstimator::auCount; ++au) {
        const AuEstimator::AuScale old = AuEstimator::scale(au);
        const double population = percentile(neutral[size_t(au)], tolerancePercentile);
        const double own = percentile(personal[size_t(au)], tolerancePercentile);
        double unit = old.unit;
        if (scalingExpression.contains(au)) {
            const auto shown = displacementsOf(photos, measures, scalingExpression[au], median);
            const double typical = percentile(shown[size_t(au)], 0.5);
            if (int(shown[size_t(au)].size()) >= minimumScalingPhotos && typical > population)
                unit = (typical - population) / typicalIntensity;
        }
        out << names.key(au)
            << QString::asprintf(" population %.3f (median %.3f) personal %.3f (median %.3f, "
                                 "%d pairs) unit %.3f\n",
                                 population, percentile(neutral[size_t(au)], 0.5), own,
                                 percentile(personal[size_t(au)], 0.5),
                                 int(personal[size_t(au)].size()), unit);
        // The photographs of one person come from different days; the personal tolerance
        // is the jitter within one sequence and stays as it is.
        text += QString::asprintf("{ %.3f, %.3f, %.3f }, // ", population, old.personalTolerance,
                                  unit) +
            names.key(au) + QLatin1Char('\n');
    }
    return text;
}

int benchAuNeutral(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: sorvex-bench auneutral LABELS.csv FOLDER\n";
        return 2;
    }
    QString error;
    const QVector<LabelledPhoto> photos = readLabelledPhotos(args.first(), &error);
    if (photos.isEmpty()) {
        err << error << "\n";
        return 1;
    }
    const int threads = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    std::vector<std::unique_ptr<FaceProcessor>> processors;
    for (int t = 0; t < threads; ++t)
        processors.emplace_back(new FaceProcessor);
    QVector<std::optional<Measures>> measures(photos.size());
    forEachInParallel(photos.size(), threads, [&](int t, int i) {
        measures[i] = measuresOf(*processors[size_t(t)], photos.at(i).path);
    });
    const Measures median = medianOf(photos, measures);
    const QString tolerances = toleranceTable(photos, measures, median, out);
    const QDir folder(args.at(1));
    if (!writeText(folder.filePath(QStringLiteral("auneutral.inc")), neutralTable(median)) ||
        !writeText(folder.filePath(QStringLiteral("autolerances.inc")), tolerances)) {
        err << "cannot write into " << args.at(1) << "\n";
        return 1;
    }
    return 0;
}

const BenchRegistry::Entry auNeutralEntry("auneutral", "auneutral LABELS.csv FOLDER",
                                          benchAuNeutral);

} // namespace
