// sorvex-bench appearance LABELS.csv: the emotion engine alone on labelled photographs, with the
// expression network and without it (geometry only). The list holds "file,label" rows (paths
// relative to the list, or to its images/ folder). Each person's first neutral photo (the
// Person_Name_ prefix) calibrates both engines for that person's other photos and is not
// scored; persons without one are skipped. Prints the AUC of the engine's value of happy,
// surprise, anger and sadness against the neutral photos, for both engines and for the network's
// own probabilities without the person's baseline (engine=raw), and the time of one calibrated
// estimate.
#include "benchregistry.h"

#include "appearancemodel.h"
#include "faceprocessor.h"
#include "kxmath.h"
#include "sorvexengine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <opencv2/imgcodecs.hpp>

#include <map>
#include <memory>
#include <vector>

namespace {

struct Sample
{
    QString label;
    std::array<double, 7> withNetwork {};
    std::array<double, 7> geometry {};
    std::array<double, 7> raw {}; // the network's probabilities, no baseline
};

struct Face
{
    cv::Mat crop;
    KList<QPoint> landmarks;
};

// The crop the analysis worker hands the engine: the landmarks' box grown by a fifth of its
// width, within the image, and the landmarks relative to it.
bool faceOf(FaceProcessor &processor, const QString &path, Face &face)
{
    const cv::Mat image = cv::imread(path.toStdString());
    if (image.empty())
        return false;
    const FaceDetection detection = processor.detectSingle(image);
    if (!detection.success)
        return false;
    cv::Rect box = KXMath::boundingRectangle(detection.landmarks);
    box = KXMath::limitRect(KXMath::expand(box, box.width / 5), 0, 0, image.cols, image.rows);
    face.crop = image(box);
    for (const QPoint &p : detection.landmarks)
        face.landmarks.append(p - QPoint(box.x, box.y));
    return true;
}

bool estimate(SorvexEngine &engine, const Face &face, std::array<double, 7> &values)
{
    bool ok = false;
    const KList<sx::Emotion> emotions = engine.Process(face.crop, face.landmarks, &ok);
    if (!ok || emotions.size() != 7)
        return false;
    for (int id = 0; id < 7; ++id)
        values[size_t(id)] = emotions.at(id).value;
    return true;
}

enum class Reading { geometry, network, raw };

double valueOf(const Sample &s, int id, Reading reading)
{
    switch (reading) {
    case Reading::geometry:
        return s.geometry[size_t(id)];
    case Reading::network:
        return s.withNetwork[size_t(id)];
    case Reading::raw:
        return s.raw[size_t(id)];
    }
    return 0;
}

// The network's own probabilities, as the calibration records them.
bool rawProbabilities(SorvexEngine &engine, const Face &face, std::array<double, 7> &values)
{
    bool ok = false;
    int found = 0;
    for (const auto &item : engine.CalcTestAUs(face.crop, face.landmarks, &ok)) {
        if (!item.name.startsWith(QLatin1String("net.")))
            continue;
        const int id = item.name.mid(4).toInt();
        if (id >= 0 && id < 7) {
            values[size_t(id)] = item.value;
            ++found;
        }
    }
    return ok && found == 7;
}

double auc(const std::vector<Sample> &samples, const QString &label, int id, Reading reading)
{
    std::vector<double> positive, negative;
    for (const Sample &s : samples) {
        const double v = valueOf(s, id, reading);
        if (s.label == label)
            positive.push_back(v);
        else if (s.label == QLatin1String("neutral"))
            negative.push_back(v);
    }
    if (positive.empty() || negative.empty())
        return 0;
    double wins = 0;
    for (double p : positive)
        for (double n : negative)
            wins += p > n ? 1.0 : (p == n ? 0.5 : 0.0);
    return wins / (double(positive.size()) * double(negative.size()));
}

int benchAppearance(const QStringList &args)
{
    QTextStream out(stdout), err(stderr);
    if (args.size() != 1) {
        err << "usage: sorvex-bench appearance LABELS.csv\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        err << "cannot read " << args.first() << "\n";
        return 1;
    }
    const QDir dir = QFileInfo(args.first()).absoluteDir();
    std::map<QString, std::vector<std::pair<QString, QString>>> persons; // prefix: file, label
    QTextStream in(&file);
    in.readLine();
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().trimmed().split(',');
        if (fields.size() < 2)
            continue;
        const QString path = QFileInfo::exists(dir.filePath(fields[0]))
            ? dir.filePath(fields[0])
            : dir.filePath("images/" + fields[0]);
        const QString prefix = QFileInfo(fields[0]).completeBaseName().section('_', 0, -2);
        persons[prefix].emplace_back(path, fields[1]);
    }

    FaceProcessor processor;
    SorvexEngine withNetwork;
    QTemporaryDir noModels;
    const QString folder = AppearanceModel::modelFolder();
    AppearanceModel::setModelFolder(noModels.path());
    SorvexEngine geometry;
    AppearanceModel::setModelFolder(folder);

    std::vector<Sample> samples;
    double estimateMs = 0;
    int estimates = 0;
    for (const auto &person : persons) {
        const auto &photos = person.second;
        const auto neutral = std::find_if(photos.begin(), photos.end(),
                                          [](const auto &p) { return p.second == "neutral"; });
        Face calm;
        if (neutral == photos.end() || !faceOf(processor, neutral->first, calm))
            continue;
        bool ok = false;
        withNetwork.SetInit(withNetwork.CalcTestAUs(calm.crop, calm.landmarks, &ok));
        geometry.SetInit(geometry.CalcTestAUs(calm.crop, calm.landmarks, &ok));
        for (auto it = photos.begin(); it != photos.end(); ++it) {
            Face face;
            if (it == neutral || !faceOf(processor, it->first, face))
                continue;
            Sample sample;
            sample.label = it->second;
            QElapsedTimer clock;
            clock.start();
            const bool measured = estimate(withNetwork, face, sample.withNetwork);
            estimateMs += clock.nsecsElapsed() / 1e6;
            ++estimates;
            if (measured && estimate(geometry, face, sample.geometry) &&
                rawProbabilities(withNetwork, face, sample.raw))
                samples.push_back(sample);
        }
    }
    const struct
    {
        const char *label;
        int id;
    } emotions[] = { { "happy", sx::Happy },
                     { "surprise", sx::Surprise },
                     { "anger", sx::Anger },
                     { "sadness", sx::Sadness } };
    const std::pair<Reading, const char *> readings[] = { { Reading::geometry, "geometry" },
                                                          { Reading::network, "network" },
                                                          { Reading::raw, "raw" } };
    for (const auto &[reading, name] : readings) {
        out << "appearance engine=" << name << " n=" << samples.size();
        for (const auto &e : emotions)
            out << " auc_" << e.label << "="
                << QString::number(auc(samples, e.label, e.id, reading), 'f', 3);
        out << "\n";
    }
    out << "appearance estimate_ms="
        << QString::number(estimates ? estimateMs / estimates : 0, 'f', 2) << "\n";
    return 0;
}

const BenchRegistry::Entry appearanceEntry("appearance", "appearance LABELS.csv", benchAppearance);

} // namespace
