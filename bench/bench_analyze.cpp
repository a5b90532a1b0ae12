// sorvex-bench analyze [--rounds N] VIDEO: one analysis worker video pass (rules, engine and
// conflict filter on every frame, the engine calibrated on frame 0), against the face
// processor alone opening, reading and measuring the same frames on a thread of its own in
// the same run; also the time of the estimate alone per face.
#include "afeprocessingthread.h"
#include "benchregistry.h"
#include "emotionestimation.h"
#include "exactframereader.h"
#include "faceprocessor.h"
#include "sorvexengine.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct PassResult
{
    int frames = 0;
    double seconds = 0;
    double cpuSeconds = 0; // of the whole process: worker, decoder and main threads
};

double processCpuSeconds()
{
    timespec time {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

PassResult workerPass(const QString &video)
{
    AfeProcessingThread worker;
    // Calibrated before the file is current, so no neutral face file is written beside it.
    ExactFrameReader reader(video);
    cv::Mat first;
    reader.read(0, first);
    worker.applyNeutralFace(first);

    PassResult result;
    QEventLoop loop;
    QObject::connect(&worker, &AfeProcessingThread::fileProgress, &loop,
                     [&](const QString &, int, int, bool) { ++result.frames; });
    QObject::connect(&worker, &AfeProcessingThread::fileFinished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    if (!worker.openFile(video))
        return {};
    loop.exec();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    return result;
}

// The face processor alone on a thread of its own, as the worker runs: open, read and
// measure every frame. Keeps up to keep frames with their records for the estimate timing.
PassResult faceProcessorPass(const QString &video,
                             std::vector<std::pair<cv::Mat, FaceDetection>> *kept, size_t keep)
{
    PassResult result;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        FaceProcessor processor;
        QElapsedTimer timer;
        timer.start();
        const double cpu = processCpuSeconds();
        ExactFrameReader reader(video);
        const double fps = reader.fps();
        cv::Mat frame;
        // To the stream's real end, as the worker's pass: the header's count may be far off
        // either way (a million frames, none, 2^32 - 1), and each frame it claims past the
        // end would cost a futile seek.
        for (int i = 0; reader.read(i, frame); ++i) {
            const FaceDetection detection =
                processor.detect(frame, qint64(std::trunc(1000.0 / fps * i)), false);
            ++result.frames;
            if (kept && kept->size() < keep && detection.success)
                kept->emplace_back(frame.clone(), detection);
        }
        result.seconds = timer.nsecsElapsed() / 1e9;
        result.cpuSeconds = processCpuSeconds() - cpu;
    }));
    thread->start();
    thread->wait();
    return result;
}

// Microseconds per face of the rule table, the calibrated engine and the conflict filter.
double estimateMicroseconds(const std::vector<std::pair<cv::Mat, FaceDetection>> &faces)
{
    if (faces.empty())
        return 0;
    SorvexEngine engine;
    const cv::Mat &first = faces.front().first;
    const FaceDetection &neutral = faces.front().second;
    const cv::Rect box = faceCropRect(neutral.landmarks, first.cols, first.rows);
    KList<QPoint> shifted;
    for (const QPoint &p : neutral.landmarks)
        shifted.append(p - QPoint(box.x, box.y));
    bool ok = false;
    engine.SetInit(engine.CalcTestAUs(first(box), shifted, &ok));
    constexpr int repeats = 20;
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < repeats; ++r) {
        for (const auto &face : faces) {
            FaceDetection detection = face.second;
            estimateEmotions(face.first, detection, engine, {}, 0.2);
        }
    }
    return timer.nsecsElapsed() / 1e3 / double(repeats * faces.size());
}

int analyze(QStringList args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    int rounds = 5;
    if (args.size() >= 2 && args.first() == QLatin1String("--rounds")) {
        rounds = qMax(1, args.at(1).toInt());
        args = args.mid(2);
    }
    if (args.size() != 1 || !QFileInfo(args.first()).isFile()) {
        err << "usage: sorvex-bench analyze [--rounds N] VIDEO\n";
        return 2;
    }
    const QString video = args.first();
    // Alternating rounds, the fastest of each kind counting: the machine's other load only
    // ever slows a round down, and the first rounds also warm the model and the decoder.
    PassResult worker, face;
    std::vector<std::pair<cv::Mat, FaceDetection>> kept;
    for (int round = 0; round < rounds; ++round) {
        const PassResult w = workerPass(video);
        const PassResult f = faceProcessorPass(video, &kept, 400);
        if (w.frames == 0 || f.frames == 0) {
            err << "cannot analyse " << video << "\n";
            return 1;
        }
        if (round == 0 || w.seconds < worker.seconds)
            worker.seconds = w.seconds;
        if (round == 0 || f.seconds < face.seconds)
            face.seconds = f.seconds;
        if (round == 0 || w.cpuSeconds < worker.cpuSeconds)
            worker.cpuSeconds = w.cpuSeconds;
        if (round == 0 || f.cpuSeconds < face.cpuSeconds)
            face.cpuSeconds = f.cpuSeconds;
        worker.frames = w.frames;
        face.frames = f.frames;
    }
    const double fps = worker.frames / worker.seconds;
    const double faceFps = face.frames / face.seconds;
    out << "frames=" << worker.frames << " rounds=" << rounds
        << " worker_s=" << QString::number(worker.seconds, 'f', 3)
        << " face_s=" << QString::number(face.seconds, 'f', 3)
        << " worker_cpu_s=" << QString::number(worker.cpuSeconds, 'f', 3)
        << " face_cpu_s=" << QString::number(face.cpuSeconds, 'f', 3)
        << " cpu_ratio=" << QString::number(face.cpuSeconds / worker.cpuSeconds, 'f', 3) << "\n";
    out << "estimate_us=" << QString::number(estimateMicroseconds(kept), 'f', 2)
        << " per face (rules, engine, filter) over " << kept.size() << " faces\n";
    out << "analyze fps=" << QString::number(fps, 'f', 1)
        << " face_fps=" << QString::number(faceFps, 'f', 1)
        << " ratio=" << QString::number(fps / faceFps, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("analyze", "analyze [--rounds N] VIDEO", analyze);

} // namespace
