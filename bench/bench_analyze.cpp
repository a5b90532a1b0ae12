// sorvex-bench analyze VIDEO: one analysis worker video pass (rules, engine and conflict
// filter on every frame, the engine calibrated on frame 0), against the face processor alone
// reading and measuring the same frames in the same run.
#include "afeprocessingthread.h"
#include "benchregistry.h"
#include "exactframereader.h"
#include "faceprocessor.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>

#include <cmath>
#include <ctime>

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

PassResult faceProcessorPass(const QString &video)
{
    FaceProcessor processor;
    ExactFrameReader reader(video);
    const double fps = reader.fps();
    PassResult result;
    QElapsedTimer timer;
    timer.start();
    const double cpu = processCpuSeconds();
    cv::Mat frame;
    for (int i = 0; i < reader.frameCount(); ++i) {
        reader.read(i, frame);
        processor.detect(frame, qint64(std::trunc(1000.0 / fps * i)), false);
        ++result.frames;
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = processCpuSeconds() - cpu;
    return result;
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
    for (int round = 0; round < rounds; ++round) {
        const PassResult w = workerPass(video);
        const PassResult f = faceProcessorPass(video);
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
    out << "analyze fps=" << QString::number(fps, 'f', 1)
        << " face_fps=" << QString::number(faceFps, 'f', 1)
        << " ratio=" << QString::number(fps / faceFps, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("analyze", "analyze [--rounds N] VIDEO", analyze);

} // namespace
