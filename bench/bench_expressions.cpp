// sorvex-bench expressions [--calibrate] [--dump FILE] LABELS.csv: each labelled photograph
// analysed as the analysis worker analyses a frame (face processor, rules, engine, conflict
// filter), with per-label and per-AU counts and the accuracy and ROC areas of the emotion
// percentages. With --calibrate each person's first neutral photograph in which a face is found
// calibrates the face processor and the engine for the person's other photographs and is not
// scored. --dump writes a row per scored photograph (angles, percentages, normed AUs, raw
// displacements) for closer study.
// sorvex-bench pose LABELS.csv: head angles of each photograph against the same photograph
// padded by 350 px of grey on every side.

#include "benchregistry.h"
#include "labelledphotos.h"

#include "afeprocessingthread.h"
#include "auestimator.h"
#include "emotionestimation.h"
#include "emotionrules.h"
#include "emotionvocabulary.h"
#include "faceprocessor.h"
#include "sorvexengine.h"
#include "sorvexsettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <QThread>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace {

using FP = FaceProcessor;

// The five expressions the accuracy is taken over, with the emotion whose percentage
// ranks each of them against neutral.
const QStringList scoredLabels { QStringLiteral("neutral"), QStringLiteral("happy"),
                                 QStringLiteral("surprise"), QStringLiteral("anger"),
                                 QStringLiteral("sadness") };

// The AUs that should tell each expression from neutral.
const QMap<QString, QList<int>> expressionAUs {
    { QStringLiteral("happy"), { FP::AU06, FP::AU12 } },
    { QStringLiteral("surprise"), { FP::AU01, FP::AU02, FP::AU05, FP::AU26 } },
    { QStringLiteral("anger"), { FP::AU04, FP::AU07, FP::AU23 } },
    { QStringLiteral("sadness"), { FP::AU01, FP::AU04, FP::AU15, FP::AU17 } },
};

// One slot per photograph, filled in place by the worker threads. The defaults carry meaning:
// scored stays false for a calibration photograph, and the zero-filled vectors let a photograph
// without a face still be read as all percentages zero.
struct PhotoResult
{
    bool scored = false;
    bool calibrated = false; // against the person's own neutral photograph
    bool found = false;
    QVector<int> emotions = QVector<int>(emotionCount, 0);
    QVector<int> normed = QVector<int>(FP::auCount, 0);
    std::array<double, AuEstimator::auCount> displacement {};
    AuEstimator::Measures measures {};
    QVector3D angles;
    double ms = 0;
};

// Takes at most 68 landmarks and fewer if the face has fewer, so the result can be shorter than 68
// points.
std::vector<cv::Point2f> shapeOf(const FaceDetection &face)
{
    std::vector<cv::Point2f> points;
    for (int i = 0; i < 68 && i < face.landmarks.size(); ++i)
        points.emplace_back(float(face.landmarks.at(i).x()), float(face.landmarks.at(i).y()));
    return points;
}

// Calibrates both as the worker's neutral face does, the processor as well; false when the
// photograph shows no face.
bool calibrate(const cv::Mat &image, FaceProcessor &processor, SorvexEngine &engine,
               AuEstimator::Measures *baseline)
{
    // The face is detected here as well because its landmarks are needed below for the baseline
    // and the crop, while calibrateNeutral only reports success.
    const FaceDetection neutral = processor.detectSingle(image);
    if (!neutral.success || !processor.calibrateNeutral(image))
        return false;
    *baseline = AuEstimator::measure(shapeOf(neutral));
    // The engine is given the crop alone, so the landmarks have to move into its coordinates: with
    // the crop at (400, 300), a landmark at (420, 310) becomes (20, 10).
    const cv::Rect box = faceCropRect(neutral.landmarks, image.cols, image.rows);
    KList<QPoint> shifted;
    for (const QPoint &p : neutral.landmarks)
        shifted.append(p - QPoint(box.x, box.y));
    // When CalcTestAUs fails, SetInit is skipped but the result is still true: by then the
    // processor is calibrated and the baseline set, and the caller must keep the person on that
    // processor.
    bool ok = false;
    const AfeImage::AUDictionary dictionary = engine.CalcTestAUs(image(box), shifted, &ok);
    if (ok)
        engine.SetInit(dictionary);
    return true;
}

// Detection and emotion estimation are timed together; reading the file and computing the measures
// are not. The scored flag is set first, so a photograph without a face still counts in the
// totals, with zero percentages and its time.
PhotoResult analyse(const cv::Mat &image, FaceProcessor &processor, SorvexEngine &engine,
                    const AuEstimator::Measures &baseline, double penalty)
{
    PhotoResult result;
    result.scored = true;
    QElapsedTimer timer;
    timer.start();
    FaceDetection face = processor.detect(image, 0); // a sequence of its own
    // Runs before the success check so that ms covers the same two steps for every photograph. The
    // percentages and normed AUs are read from face only after this call.
    estimateEmotions(image, face, engine, {}, penalty);
    result.ms = timer.nsecsElapsed() / 1e6;
    if (!face.success)
        return result;
    result.found = true;
    result.emotions = face.emotions;
    result.normed = face.auNormed;
    result.angles = face.headPositionAnglesDegrees();
    result.measures = AuEstimator::measure(shapeOf(face));
    result.displacement = AuEstimator::displacements(result.measures, baseline);
    return result;
}

// Face processors of one bench thread: making one costs more than analysing a photograph.
// A calibration cannot be undone, so persons without a neutral photograph get their own.
struct ThreadProcessors
{
    // Must never be calibrated: it serves each person for whom no calibration was asked or none
    // succeeded. The other one is calibrated anew for each person and may still hold the previous
    // person's face until then.
    FaceProcessor plain;
    FaceProcessor calibrated;
};

// Calibrates on the person's first neutral photograph that shows a face; its index, or -1
// when no neutral photograph does.
int calibrateOnPerson(const QVector<LabelledPhoto> &photos, const QVector<int> &indexes,
                      FaceProcessor &processor, SorvexEngine &engine,
                      AuEstimator::Measures *baseline)
{
    // The indexes are in the order of the photograph list, so the choice of the neutral photograph
    // does not depend on the threads. One that cannot be read or shows no face is passed over and
    // the next is tried.
    for (int i : indexes) {
        if (photos.at(i).label != QLatin1String("neutral"))
            continue;
        const cv::Mat neutral = cv::imread(photos.at(i).path.toStdString());
        if (!neutral.empty() && calibrate(neutral, processor, engine, baseline))
            return i;
    }
    return -1;
}

// The photographs of one person, calibrated on the first neutral one with a face when asked.
void analysePerson(const QVector<LabelledPhoto> &photos, const QVector<int> &indexes,
                   bool calibrated, double penalty, ThreadProcessors &processors,
                   QVector<PhotoResult> &results)
{
    // A new engine for each person keeps one person's SetInit from reaching the next, although the
    // processors are reused. The baseline starts as the population's and is replaced only when a
    // calibration succeeds.
    SorvexEngine engine;
    AuEstimator::Measures baseline = AuEstimator::populationNeutral();
    const int neutralIndex = calibrated
        ? calibrateOnPerson(photos, indexes, processors.calibrated, engine, &baseline)
        : -1;
    FaceProcessor *processor = neutralIndex >= 0 ? &processors.calibrated : &processors.plain;
    for (int i : indexes) {
        // The slot of the calibration photograph keeps scored == false, which drops it from the
        // figures and the dump. Scoring it would compare the face with itself.
        if (i == neutralIndex)
            continue;
        const cv::Mat image = cv::imread(photos.at(i).path.toStdString());
        // Threads write to the same vector without a lock, which works because each index belongs
        // to one person and so to one call. The vector must not be copied meanwhile: operator[] on
        // a shared QVector detaches it.
        results[i] = analyse(image, *processor, engine, baseline, penalty);
        results[i].calibrated = processor == &processors.calibrated;
    }
}

// Neutral or one of the six: the largest percentage wins over neutral (100 minus it) only
// when it is above half.
QString predictedLabel(const PhotoResult &r)
{
    // On a tie the first emotion wins. A largest value of 50 still gives neutral, 51 gives the
    // emotion. Without a face all values are zero, so the answer is neutral too.
    const auto strongest = std::max_element(r.emotions.begin(), r.emotions.end());
    if (strongest == r.emotions.end() || *strongest <= 50)
        return QStringLiteral("neutral");
    // The position in emotions is used as the position in emotionKeys, so both must keep the same
    // order.
    return emotionKeys[size_t(strongest - r.emotions.begin())];
}

// Returns -1 for a key that is not an emotion, "neutral" included unless it is among the keys;
// QVector::value(-1) then yields 0 instead of failing.
int emotionIndex(const QString &key)
{
    const auto found = std::find(emotionKeys.begin(), emotionKeys.end(), key);
    return found == emotionKeys.end() ? -1 : int(found - emotionKeys.begin());
}

// A fraction with three decimals, 3 of 8 giving 0.375. An empty whole gives 0.000, which in the
// output looks the same as a true zero share.
QString share(int part, int whole)
{
    return QString::number(whole > 0 ? double(part) / whole : 0.0, 'f', 3);
}

// A view over the photographs and their results, matched by index. It holds references, so both
// vectors must outlive it and have the same length.
struct Summary
{
    const QVector<LabelledPhoto> &photos;
    const QVector<PhotoResult> &results;
    // Only the photographs of persons with a neutral photograph to calibrate on.
    bool calibratedOnly = false;

    // The one filter behind the printed figures: results skipped here are missing from the counts,
    // the accuracy and the ROC areas alike.
    bool counts(int i) const
    {
        return results.at(i).scored && (!calibratedOnly || results.at(i).calibrated);
    }
    QVector<int> of(const QString &label) const
    {
        QVector<int> indexes;
        for (int i = 0; i < photos.size(); ++i) {
            if (counts(i) && photos.at(i).label == label)
                indexes.append(i);
        }
        return indexes;
    }
    // Photographs without a face stay in, with a percentage of 0, so missed faces lower the area
    // of an expression. displacementArea leaves them out instead.
    double emotionArea(const QString &label) const
    {
        const int k = emotionIndex(label);
        QVector<double> positives, negatives;
        for (int i : of(label))
            positives.append(results.at(i).emotions.value(k));
        for (int i : of(QStringLiteral("neutral")))
            negatives.append(results.at(i).emotions.value(k));
        return rocArea(positives, negatives);
    }
    // Only photographs with a face take part, since the default displacement of 0 would otherwise
    // pass for a measured face that did not move.
    double displacementArea(const QString &label, int au) const
    {
        QVector<double> positives, negatives;
        for (int i : of(label)) {
            if (results.at(i).found)
                positives.append(results.at(i).displacement[size_t(au)]);
        }
        for (int i : of(QStringLiteral("neutral"))) {
            if (results.at(i).found)
                negatives.append(results.at(i).displacement[size_t(au)]);
        }
        return rocArea(positives, negatives);
    }
};

// The labels come from the whole list, not just scoredLabels, and are sorted so that the lines
// keep their order when the file's rows are rearranged.
void printLabels(QTextStream &out, const Summary &s)
{
    QStringList labels;
    for (const LabelledPhoto &p : s.photos) {
        if (!labels.contains(p.label))
            labels.append(p.label);
    }
    std::sort(labels.begin(), labels.end());
    for (const QString &label : qAsConst(labels)) {
        const QVector<int> indexes = s.of(label);
        // A label can be left without scored photographs, for example when the only neutral one
        // was used for calibration.
        if (indexes.isEmpty())
            continue;
        QMap<QString, int> predicted;
        int found = 0, outside = 0;
        const auto limits = emotionRuleTables()->headAngleLimits;
        for (int i : indexes) {
            const PhotoResult &r = s.results.at(i);
            found += r.found;
            // Photographs without a face are counted here as neutral, so the predicted counts add
            // up to n and not to found.
            predicted[predictedLabel(r)]++;
            // All three angles must be strictly below their limits; an angle equal to its limit
            // already counts as beyond. The share is taken over the found faces only.
            outside += r.found &&
                !(std::abs(r.angles.x()) < limits[0] && std::abs(r.angles.y()) < limits[1] &&
                  std::abs(r.angles.z()) < limits[2]);
        }
        out << "label " << label << " n=" << indexes.size() << " found=" << found
            << " beyond_angle_limits=" << share(outside, found) << " predicted";
        for (auto it = predicted.constBegin(); it != predicted.constEnd(); ++it)
            out << " " << it.key() << "=" << it.value();
        out << "\n";
    }
}

// Prints a line per AU: the share of found faces with a normed value of at least 30 for each
// scored label, then the areas against neutral.
void printAUs(QTextStream &out, const Summary &s)
{
    const QMap<QString, int> names = FP::AUNames();
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        out << it.key() << " normed>=30";
        for (const QString &label : scoredLabels) {
            int loud = 0, found = 0;
            for (int i : s.of(label)) {
                found += s.results.at(i).found;
                loud += s.results.at(i).found && s.results.at(i).normed.value(it.value()) >= 30;
            }
            out << " " << label << "=" << share(loud, found);
        }
        // An area is printed only for the expressions that list this AU: AU04 gets auc_anger and
        // auc_sadness, an AU in no list gets none.
        for (auto e = expressionAUs.constBegin(); e != expressionAUs.constEnd(); ++e) {
            if (e.value().contains(it.value()))
                out << " auc_" << e.key() << "="
                    << QString::number(s.displacementArea(e.key(), it.value()), 'f', 3);
        }
        out << "\n";
    }
    int loudNeutral = 0, found = 0;
    for (int i : s.of(QStringLiteral("neutral"))) {
        const PhotoResult &r = s.results.at(i);
        found += r.found;
        // The found test comes first, so the maximum is looked for only in faces that were
        // analysed. It is dereferenced, so normed must not be empty for them.
        loudNeutral += r.found && *std::max_element(r.normed.begin(), r.normed.end()) >= 30;
    }
    out << "neutral with any normed AU>=30: " << share(loudNeutral, found) << "\n";
}

// The n, found and ms figures cover all counted photographs, with or without a face, while acc5 is
// divided by those with one of the five scored labels.
void printFigures(QTextStream &out, const Summary &s, const char *title)
{
    int n = 0, found = 0, hits = 0, accuracyCount = 0;
    double ms = 0;
    for (int i = 0; i < s.photos.size(); ++i) {
        const PhotoResult &r = s.results.at(i);
        if (!s.counts(i))
            continue;
        ++n;
        found += r.found;
        ms += r.ms;
        // A label outside the five, such as disgust, adds nothing to the accuracy, but predicting
        // disgust for one of the five is a miss. A neutral photograph without a face is a hit.
        if (scoredLabels.contains(s.photos.at(i).label)) {
            ++accuracyCount;
            hits += predictedLabel(r) == s.photos.at(i).label;
        }
    }
    auto area = [&](const char *label) {
        return QString::number(s.emotionArea(QString::fromLatin1(label)), 'f', 3);
    };
    out << title << " n=" << n << " found=" << found
        << " acc5=" << QString::number(accuracyCount ? double(hits) / accuracyCount : 0.0, 'f', 3)
        << " auc_happy=" << area("happy") << " auc_surprise=" << area("surprise")
        << " auc_anger=" << area("anger") << " auc_sadness=" << area("sadness")
        << " ms=" << QString::number(n ? ms / n : 0.0, 'f', 1) << "\n";
}

// The header and the rows are written by separate loops that must keep the same order and lengths,
// or the columns shift. False means that the file could not be opened.
bool writeDump(const QString &path, const Summary &s)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << "file,label,found,x,y,z";
    for (const QString &key : emotionKeys)
        out << ",p_" << key;
    // AU columns follow the AU numbers from 0, the order of the normed and displacement arrays,
    // unlike printAUs, which goes by name.
    for (int au = 0; au < FP::auCount; ++au)
        out << ",n_" << FP::AUNames().key(au);
    for (int au = 0; au < FP::auCount; ++au)
        out << ",d_" << FP::AUNames().key(au);
    for (int m = 0; m < AuEstimator::measureCount; ++m)
        out << ",m_" << m;
    out << "\n";
    for (int i = 0; i < s.photos.size(); ++i) {
        const PhotoResult &r = s.results.at(i);
        if (!r.scored)
            continue;
        out << QFileInfo(s.photos.at(i).path).fileName() << "," << s.photos.at(i).label << ","
            << int(r.found) << "," << r.angles.x() << "," << r.angles.y() << "," << r.angles.z();
        for (int v : r.emotions)
            out << "," << v;
        for (int v : r.normed)
            out << "," << v;
        for (double v : r.displacement)
            out << "," << v;
        for (float v : r.measures)
            out << "," << v;
        out << "\n";
    }
    return true;
}

// Indexes are appended in ascending order, which is what makes "first neutral photograph" mean the
// first in the list.
QMap<QString, QVector<int>> byPerson(const QVector<LabelledPhoto> &photos)
{
    QMap<QString, QVector<int>> persons;
    for (int i = 0; i < photos.size(); ++i)
        persons[photos.at(i).person].append(i);
    return persons;
}

// Half the ideal thread count, kept within 1 and 4: 6 gives 3, 16 gives 4, and 1 gives 0, raised
// to 1.
int benchThreads()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

int benchExpressions(QStringList args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool calibrated = args.removeAll(QStringLiteral("--calibrate")) > 0;
    QString dumpPath;
    const int dumpAt = args.indexOf(QStringLiteral("--dump"));
    if (dumpAt >= 0 && dumpAt + 1 < args.size()) {
        // The file name is taken out before the option, since removing the option first would move
        // the name down by one. A --dump at the end after LABELS.csv stays in the list and fails
        // the size check.
        dumpPath = args.takeAt(dumpAt + 1);
        args.removeAt(dumpAt);
    }
    if (args.size() != 1) {
        err << "usage: sorvex-bench expressions [--calibrate] [--dump FILE] LABELS.csv\n";
        return 2;
    }
    QString error;
    const QVector<LabelledPhoto> photos = readLabelledPhotos(args.first(), &error);
    if (photos.isEmpty()) {
        err << error << "\n";
        return 1;
    }
    // Loaded before the threads start; printLabels later reads the head angle limits from the same
    // tables.
    loadEmotionRules();
    AfeProcessingThread::emotionNames();
    const double penalty = SorvexSettings::instance()->getPenalty();
    const QMap<QString, QVector<int>> persons = byPerson(photos);
    const QVector<QVector<int>> groups = persons.values().toVector();
    QVector<PhotoResult> results(photos.size());
    std::vector<std::unique_ptr<ThreadProcessors>> processors;
    for (int t = 0; t < benchThreads(); ++t)
        processors.emplace_back(new ThreadProcessors);
    // The unit of work is a person, not a photograph, so that a calibration holds until that
    // person's last photograph. The thread number t picks the processors, which must not be used
    // by two calls at once.
    forEachInParallel(groups.size(), benchThreads(), [&](int t, int g) {
        analysePerson(photos, groups.at(g), calibrated, penalty, *processors[size_t(t)], results);
    });
    const Summary summary { photos, results };
    printLabels(out, summary);
    printAUs(out, summary);
    if (calibrated) {
        // Persons without a neutral photograph are analysed uncalibrated in the line below.
        const Summary own { photos, results, true };
        printFigures(out, own, "calibrated_persons");
    }
    printFigures(out, summary, "expressions");
    // Written after the figures, so a dump that fails still leaves them printed and only changes
    // the exit code to 1.
    if (!dumpPath.isEmpty() && !writeDump(dumpPath, summary)) {
        err << "cannot write " << dumpPath << "\n";
        return 1;
    }
    return 0;
}

// The head angles of a photograph as a still image; false without a face.
bool anglesOf(FaceProcessor &processor, const cv::Mat &image, QVector3D *angles)
{
    // The angles are stored even when no face was found, so callers must check the result before
    // using them.
    const FaceDetection face = processor.detectSingle(image);
    *angles = face.headPositionAnglesDegrees();
    return face.success;
}

int benchPose(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: sorvex-bench pose LABELS.csv\n";
        return 2;
    }
    QString error;
    const QVector<LabelledPhoto> photos = readLabelledPhotos(args.first(), &error);
    if (photos.isEmpty()) {
        err << error << "\n";
        return 1;
    }
    // A 640x480 photograph becomes 1340x1180. The face keeps its pixels and only its place in the
    // image changes, so differing angles show a dependence on that place or on the image size.
    constexpr int pad = 350;
    struct Angles
    {
        bool found = false;
        QVector3D plain, padded;
    };
    QVector<Angles> angles(photos.size());
    std::vector<std::unique_ptr<FaceProcessor>> processors;
    for (int t = 0; t < benchThreads(); ++t)
        processors.emplace_back(new FaceProcessor);
    forEachInParallel(photos.size(), benchThreads(), [&](int t, int i) {
        const cv::Mat image = cv::imread(photos.at(i).path.toStdString());
        // An unreadable file leaves found false and is skipped in the figures below, as is a
        // photograph without a face.
        if (image.empty())
            return;
        cv::Mat padded;
        cv::copyMakeBorder(image, padded, pad, pad, pad, pad, cv::BORDER_CONSTANT,
                           cv::Scalar::all(128));
        Angles &a = angles[i];
        // The padded image is examined only after the plain one showed a face, and found needs
        // both, so each difference compares two real measurements.
        a.found = anglesOf(*processors[size_t(t)], image, &a.plain) &&
            anglesOf(*processors[size_t(t)], padded, &a.padded);
    });
    QVector<double> differences, pitches, yaws;
    int steep = 0, neutral = 0;
    for (int i = 0; i < photos.size(); ++i) {
        const Angles &a = angles.at(i);
        if (!a.found)
            continue;
        const QVector3D d = a.plain - a.padded;
        // The worst of the three axes stands for the photograph: differences of 0.5, -1.8 and 0.3
        // degrees give 1.8, which is within the 2 degrees counted below.
        differences.append(std::max({ std::abs(d.x()), std::abs(d.y()), std::abs(d.z()) }));
        if (photos.at(i).label == QLatin1String("neutral")) {
            ++neutral;
            // Pitch keeps its sign, so its 5% and 95% points show a lean to either side; yaw is
            // taken as a size only.
            pitches.append(a.plain.x());
            yaws.append(std::abs(a.plain.y()));
            steep += std::abs(a.plain.x()) >= 20;
        }
    }
    std::sort(differences.begin(), differences.end());
    std::sort(pitches.begin(), pitches.end());
    std::sort(yaws.begin(), yaws.end());
    // Needs a sorted vector. Takes the value at the truncated position q * size without
    // interpolating: of 10 values, 0.5 gives index 5, the upper middle one, and 0.95 gives index
    // 9. The cap keeps q = 1 inside, and an empty vector gives 0.
    auto at = [](const QVector<double> &v, double q) {
        return v.isEmpty() ? 0.0 : v.at(std::min(v.size() - 1, int(q * v.size())));
    };
    int within = 0;
    for (double d : differences)
        within += d <= 2.0;
    // Here n counts the photographs with a face in both versions, not the rows of the list. The
    // guards print 0 where no face or no neutral photograph was left to divide by.
    out << QString::asprintf(
        "pose n=%d padded_within_2deg=%.3f diff_median=%.2f diff_p95=%.2f diff_max=%.2f "
        "neutral_pitch_median=%.1f neutral_pitch_p05=%.1f neutral_pitch_p95=%.1f "
        "neutral_pitch_20plus=%.3f neutral_abs_yaw_median=%.1f neutral_abs_yaw_p95=%.1f\n",
        int(differences.size()), differences.isEmpty() ? 0.0 : double(within) / differences.size(),
        at(differences, 0.5), at(differences, 0.95),
        differences.isEmpty() ? 0.0 : differences.last(), at(pitches, 0.5), at(pitches, 0.05),
        at(pitches, 0.95), neutral ? double(steep) / neutral : 0.0, at(yaws, 0.5), at(yaws, 0.95));
    return 0;
}

const BenchRegistry::Entry expressionsEntry("expressions", "expressions [--calibrate] LABELS.csv",
                                            benchExpressions);
const BenchRegistry::Entry poseEntry("pose", "pose LABELS.csv", benchPose);

} // namespace
