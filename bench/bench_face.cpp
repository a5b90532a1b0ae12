// sorvex-bench face VIDEO [ROUNDS]: the face processor against a naive dlib pipeline on every
// frame, in rounds that take turns (five unless told), as medians.
// sorvex-bench images [--neutral IMAGE] FILE...: head angles, normed AUs and the analysis
// worker's six emotion percentages of still images.

#include "benchregistry.h"

#include "afeprocessingthread.h"
#include "facefinder.h"
#include "faceprocessor.h"
#include "kxcv.h"
#include "landmarkmodel.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Frames held in memory so that decoding is not timed; enough for the test clips.
constexpr int maxFrames = 1500;

std::vector<cv::Mat> readFrames(const QString &path, double *fps)
{
    std::vector<cv::Mat> frames;
    cv::VideoCapture capture(path.toStdString());
    *fps = capture.get(cv::CAP_PROP_FPS);
    cv::Mat frame;
    while (int(frames.size()) < maxFrames && capture.read(frame))
        frames.push_back(frame.clone());
    return frames;
}

// dlib's own predictor on the model file the processors read.
std::unique_ptr<dlib::shape_predictor> dlibPredictor()
{
    for (const QString &path : LandmarkModel::candidatePaths()) {
        std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
        auto predictor = std::make_unique<dlib::shape_predictor>();
        try {
            if (in) {
                dlib::deserialize(*predictor, in);
                return predictor;
            }
        } catch (const std::exception &) { }
    }
    return nullptr;
}

// What a first attempt would do: the detector over the whole colour frame, then the
// landmarks of the first face, every frame.
class NaivePipeline
{
public:
    NaivePipeline()
        : m_detector(dlib::get_frontal_face_detector()), m_predictor(dlibPredictor()) { }

    std::vector<bool> run(const std::vector<cv::Mat> &frames, double *seconds)
    {
        std::vector<bool> found;
        QElapsedTimer timer;
        timer.start();
        for (const cv::Mat &frame : frames) {
            const dlib::cv_image<dlib::bgr_pixel> image(frame);
            const std::vector<dlib::rectangle> faces = m_detector(image);
            if (!faces.empty() && m_predictor)
                (*m_predictor)(image, faces.front());
            found.push_back(!faces.empty());
        }
        *seconds = timer.nsecsElapsed() / 1e9;
        return found;
    }

private:
    dlib::frontal_face_detector m_detector;
    std::unique_ptr<dlib::shape_predictor> m_predictor;
};

std::vector<bool> runProcessor(const std::vector<cv::Mat> &frames, double fps, double *seconds,
                               int *wholeSearches)
{
    FaceProcessor processor;
    std::vector<bool> found;
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < frames.size(); ++i) {
        const qint64 timestamp = qint64(1000.0 / (fps > 0 ? fps : 25.0) * double(i));
        found.push_back(processor.detect(frames[i], timestamp).success);
    }
    *seconds = timer.nsecsElapsed() / 1e9;
    *wholeSearches = processor.wholeFrameSearches();
    return found;
}

// Milliseconds per frame of the processor's costly steps, taken one by one; the landmarks per
// frame with a face.
struct StepTimes
{
    double grey = 0;
    double search = 0;
    double landmarks = 0;
    int faces = 0;
};

StepTimes runSteps(const std::vector<cv::Mat> &frames)
{
    StepTimes times;
    FaceFinder finder;
    const auto model = LandmarkModel::shared();
    QElapsedTimer timer;
    for (const cv::Mat &frame : frames) {
        timer.start();
        const cv::Mat grey = KXCV::grayscale(frame);
        times.grey += timer.nsecsElapsed();
        timer.start();
        cv::Rect box;
        double score = 0;
        bool found = false;
        try {
            found = finder.find(grey, &box, &score);
        } catch (const std::exception &) {
            finder.reset();
        }
        times.search += timer.nsecsElapsed();
        if (!found || !model)
            continue;
        timer.start();
        model->fit(grey, box);
        times.landmarks += timer.nsecsElapsed();
        ++times.faces;
    }
    const double n = double(frames.size());
    times.grey /= 1e6 * n;
    times.search /= 1e6 * n;
    times.landmarks /= 1e6 * qMax(1, times.faces);
    return times;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2.0;
}

QString range(const QVector<double> &values, int decimals)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QString::number(*low, 'f', decimals) + QLatin1Char('-') +
        QString::number(*high, 'f', decimals);
}

// One round's figures: both sides on the same frames, one right after the other.
struct Round
{
    double ourFps = 0;
    double naiveFps = 0;
    StepTimes steps;
};

int benchFace(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || args.size() > 2) {
        err << "usage: sorvex-bench face VIDEO [ROUNDS]\n";
        return 2;
    }
    double fps = 0;
    const std::vector<cv::Mat> frames = readFrames(args.first(), &fps);
    if (frames.empty()) {
        err << "no frames in " << args.first() << "\n";
        return 1;
    }
    const int rounds = qBound(1, args.value(1, QStringLiteral("5")).toInt(), 50);
    // OpenCV's thread count of the analysis worker (afeprocessingthread.cpp).
    cv::setNumThreads(2);
    NaivePipeline naivePipeline;
    const double n = double(frames.size());
    // The sides take turns, so that a change of the machine's load between rounds hits both;
    // the ratio is the median of the rounds' own ratios for the same reason.
    QVector<double> ourFps, naiveFps, ratios, grey, search, landmarks;
    std::vector<bool> ours, naive;
    int wholeSearches = 0, faces = 0, unsteady = 0;
    for (int round = 0; round < rounds; ++round) {
        double ourSeconds = 0, naiveSeconds = 0;
        const std::vector<bool> found = runProcessor(frames, fps, &ourSeconds, &wholeSearches);
        const std::vector<bool> naiveFound = naivePipeline.run(frames, &naiveSeconds);
        if (round == 0) {
            ours = found;
            naive = naiveFound;
        }
        unsteady += found != ours || naiveFound != naive;
        const StepTimes steps = runSteps(frames);
        ourFps << n / ourSeconds;
        naiveFps << n / naiveSeconds;
        ratios << naiveSeconds / ourSeconds;
        grey << steps.grey;
        search << steps.search;
        landmarks << steps.landmarks;
        faces = steps.faces;
    }
    int found = 0, naiveFound = 0, differing = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        found += ours[i];
        naiveFound += naive[i];
        differing += ours[i] != naive[i];
    }
    const double medianFps = median(ourFps);
    out << "frames " << frames.size() << " " << frames.front().cols << "x" << frames.front().rows
        << ", whole-frame searches " << wholeSearches << ", landmark model loads "
        << LandmarkModel::loadCount() << "\n";
    out << "naive found=" << naiveFound << "/" << frames.size() << ", frames found differently "
        << differing << ", rounds found otherwise than the first " << unsteady << "\n";
    out << QString::asprintf("steps ms/frame (median): grey %.2f, search %.2f, landmarks %.2f "
                             "per face (%d), the rest %.2f\n",
                             median(grey), median(search), median(landmarks), faces,
                             1000.0 / medianFps - median(grey) - median(search) -
                                 median(landmarks) * faces / n);
    out << "rounds " << rounds << ", min-max: face fps " << range(ourFps, 1) << ", naive fps "
        << range(naiveFps, 1) << ", ratio " << range(ratios, 2) << "\n";
    out << QString::asprintf("face fps=%.1f naive_fps=%.1f ratio=%.2f found=%d/%d\n", medianFps,
                             median(naiveFps), median(ratios), found, int(frames.size()));
    return 0;
}

// sorvex-bench face-threads VIDEO [ROUNDS]: the processor's pass with OpenCV's thread pool set
// to each count in turn, the counts interleaved so that a change of load hits all of them.
int benchFaceThreads(const QStringList &args)
{
    QTextStream out(stdout);
    if (args.isEmpty() || args.size() > 2) {
        QTextStream(stderr) << "usage: sorvex-bench face-threads VIDEO [ROUNDS]\n";
        return 2;
    }
    double fps = 0;
    const std::vector<cv::Mat> frames = readFrames(args.first(), &fps);
    if (frames.empty()) {
        QTextStream(stderr) << "no frames in " << args.first() << "\n";
        return 1;
    }
    const int rounds = qBound(1, args.value(1, QStringLiteral("5")).toInt(), 50);
    const int initial = cv::getNumThreads();
    const QVector<int> counts { 1, 2, 3, 4, 8, initial };
    // Wall time, and the processor time of all threads: helpers that spin cost the machine.
    QVector<QVector<double>> msPerFrame(counts.size()), cpuPerFrame(counts.size());
    for (int round = 0; round < rounds; ++round) {
        for (int c = 0; c < counts.size(); ++c) {
            cv::setNumThreads(counts.at(c));
            double seconds = 0;
            int searches = 0;
            const std::clock_t cpuStart = std::clock();
            runProcessor(frames, fps, &seconds, &searches);
            const double cpuSeconds = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
            msPerFrame[c] << 1000.0 * seconds / double(frames.size());
            cpuPerFrame[c] << 1000.0 * cpuSeconds / double(frames.size());
        }
    }
    cv::setNumThreads(initial);
    for (int c = 0; c < counts.size(); ++c) {
        std::sort(msPerFrame[c].begin(), msPerFrame[c].end());
        std::sort(cpuPerFrame[c].begin(), cpuPerFrame[c].end());
        out << QString::asprintf("threads %2d: ms/frame min %.2f median %.2f, cpu ms/frame "
                                 "median %.2f\n",
                                 counts.at(c), msPerFrame[c].first(), msPerFrame[c].at(rounds / 2),
                                 cpuPerFrame[c].at(rounds / 2));
    }
    return 0;
}

// The six emotion percentages the analysis worker gives an image as a live frame, its engine
// calibrated on the neutral image first when one is given; empty when no record came.
QVector<int> workerEmotions(const cv::Mat &image, const cv::Mat &neutral)
{
    AfeProcessingThread worker;
    if (!neutral.empty())
        worker.applyNeutralFace(neutral);
    QVector<int> emotions;
    QEventLoop loop;
    QObject::connect(&worker, &AfeProcessingThread::frameProcessed, &loop,
                     [&](const FaceDetection &detection) {
                         emotions = detection.emotions;
                         loop.quit();
                     });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    worker.processFrame(image);
    loop.exec();
    return emotions;
}

int benchImages(QStringList args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString neutral;
    if (args.size() >= 2 && args.first() == QLatin1String("--neutral")) {
        neutral = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty()) {
        err << "usage: sorvex-bench images [--neutral IMAGE] FILE...\n";
        return 2;
    }
    FaceProcessor processor;
    if (!neutral.isEmpty() && !processor.calibrateNeutral(cv::imread(neutral.toStdString()))) {
        err << "no face in the neutral image " << neutral << "\n";
        return 1;
    }
    QStringList header { QStringLiteral("file"), QStringLiteral("success"), QStringLiteral("pitch"),
                         QStringLiteral("yaw"), QStringLiteral("roll") };
    header << FaceProcessor::AUNames().keys() << AfeProcessingThread::emotionNames();
    out << header.join(QLatin1Char(',')) << "\n";
    const cv::Mat neutralImage = neutral.isEmpty() ? cv::Mat() : cv::imread(neutral.toStdString());
    for (const QString &file : qAsConst(args)) {
        const FaceDetection face = processor.detectSingle(cv::imread(file.toStdString()));
        const QVector3D angles = face.headPositionAnglesDegrees();
        QStringList row { file, QString::number(face.success ? 1 : 0),
                          QString::number(angles.x(), 'f', 1), QString::number(angles.y(), 'f', 1),
                          QString::number(angles.z(), 'f', 1) };
        for (int i = 0; i < FaceProcessor::auCount; ++i)
            row << QString::number(face.auNormed.value(i));
        const QVector<int> emotions = workerEmotions(cv::imread(file.toStdString()), neutralImage);
        for (int k = 0; k < 6; ++k)
            row << QString::number(emotions.value(k));
        out << row.join(QLatin1Char(',')) << "\n";
    }
    return 0;
}

const BenchRegistry::Entry faceEntry("face", "face VIDEO [ROUNDS]", benchFace);
const BenchRegistry::Entry faceThreadsEntry("face-threads", "face-threads VIDEO [ROUNDS]",
                                            benchFaceThreads);
const BenchRegistry::Entry imagesEntry("images", "images [--neutral IMAGE] FILE...", benchImages);

} // namespace
