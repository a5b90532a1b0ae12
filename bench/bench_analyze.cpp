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

namespace {

struct PassResult
{
    int frames = 0;
    double seconds = 0;
};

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
    if (!worker.openFile(video))
        return {};
    loop.exec();
    result.seconds = timer.nsecsElapsed() / 1e9;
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
    cv::Mat frame;
    for (int i = 0; i < reader.frameCount(); ++i) {
        reader.read(i, frame);
        processor.detect(frame, qint64(std::trunc(1000.0 / fps * i)), false);
        ++result.frames;
    }
    result.seconds = timer.nsecsElapsed() / 1e9;
    return result;
}

int analyze(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1 || !QFileInfo(args.first()).isFile()) {
        err << "usage: sorvex-bench analyze VIDEO\n";
        return 2;
    }
    const QString video = args.first();
    // Each measured twice, alternating, the better run counting: the first runs also warm
    // the landmark model and the decoder.
    PassResult worker, face;
    for (int round = 0; round < 2; ++round) {
        const PassResult w = workerPass(video);
        const PassResult f = faceProcessorPass(video);
        if (w.frames == 0 || f.frames == 0) {
            err << "cannot analyse " << video << "\n";
            return 1;
        }
        if (round == 0 || w.seconds < worker.seconds)
            worker = w;
        if (round == 0 || f.seconds < face.seconds)
            face = f;
    }
    const double fps = worker.frames / worker.seconds;
    const double faceFps = face.frames / face.seconds;
    out << "frames=" << worker.frames << " worker_s=" << QString::number(worker.seconds, 'f', 3)
        << " face_s=" << QString::number(face.seconds, 'f', 3) << "\n";
    out << "analyze fps=" << QString::number(fps, 'f', 1)
        << " face_fps=" << QString::number(faceFps, 'f', 1)
        << " ratio=" << QString::number(fps / faceFps, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("analyze", "analyze VIDEO", analyze);

} // namespace
