// sorvex-bench export [--frames N] [--width W] [--height H]
// Exports an N-frame fragment of a generated W x H video with emotion bars and the landmark
// mask, as the export run does, until the written file is handed to the post-processing
// queue (the recompression itself runs afterwards on the queue's thread). Last line:
// "export frames=N ms_per_frame=M render_ms_per_frame=R".

#include "benchregistry.h"

#include "emotionbarsrenderer.h"
#include "exactframereader.h"
#include "exporter.h"
#include "facelayoutrenderer.h"
#include "ffmpegqueue.h"
#include "numerictablecsv.h"
#include "videorecorder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <opencv2/core.hpp>

#include <cmath>

namespace {

int option(const QStringList &args, const QString &name, int fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

bool makeVideo(const QString &path, int frames, int width, int height)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   QStringLiteral("testsrc=s=%1x%2:r=25").arg(width).arg(height), "-frames:v",
                   QString::number(frames), "-c:v", "mjpeg", "-q:v", "3", path });
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
}

void fillTable(NumericTableCSV &table, int rows, int width, int height)
{
    const QStringList emotions { "anger", "disgust", "fear", "happy", "sadness", "surprise" };
    for (int r = 0; r < rows; ++r) {
        for (int e = 0; e < emotions.size(); ++e)
            table.setValue(r, emotions.at(e), (r * 7 + e * 13) % 101);
        table.setValue(r, QStringLiteral("AU04_n"), r % 100);
        for (int i = 0; i < 68; ++i) {
            table.setValue(r, QStringLiteral("x%1").arg(i), width / 2 + 100 * std::cos(i * 0.1));
            table.setValue(r, QStringLiteral("y%1").arg(i), height / 2 + 100 * std::sin(i * 0.1));
        }
    }
}

int run(const QStringList &args)
{
    const int frames = option(args, "--frames", 250);
    const int width = option(args, "--width", 1280);
    const int height = option(args, "--height", 720);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("source.avi"));
    if (!dir.isValid() || !makeVideo(video, frames, width, height)) {
        out << "export: cannot make the source video\n";
        return 1;
    }
    NumericTableCSV table;
    fillTable(table, frames, width, height);
    const QSet<QString> visible {
        "AU04", "anger", "disgust", "fear", "happy", "sadness", "surprise"
    };

    // Drawing alone, on one frame.
    ExactFrameReader reader(video);
    cv::Mat frame;
    reader.read(0, frame);
    EmotionBarsRenderer bars(visible);
    FaceLayoutRenderer mask;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i) {
        cv::Mat copy = frame.clone();
        bars.render(copy, &table, i);
        mask.render(copy, &table, i);
    }
    const double renderMs = double(timer.nsecsElapsed()) / 1e6 / frames;

    Exporter exporter;
    timer.restart();
    const bool ok = exporter.exportVideo(&reader, dir.filePath(QStringLiteral("fragment.mp4")),
                                         visible, &table, 0, frames, 3);
    const double exportMs = double(timer.nsecsElapsed()) / 1e6 / frames;
    // Let the queued recompression finish before the folder goes.
    FFMpegQueue *queue = VideoRecorder::ffmpegQueue();
    QEventLoop loop;
    QObject::connect(queue, &FFMpegQueue::jobFinished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // Connected before the check, so a job ending in between still ends the wait.
    if (queue->pendingJobs() > 0)
        loop.exec();
    if (!ok) {
        out << "export: failed\n";
        return 1;
    }
    out << "export frames=" << frames << " ms_per_frame=" << QString::number(exportMs, 'f', 3)
        << " render_ms_per_frame=" << QString::number(renderMs, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("export", "export [--frames N] [--width W] [--height H]", run);

} // namespace
