// sorvex-bench batch FOLDER: the project tab's whole two-pass batch, headless, on a copy of
// the videos of a project folder (so every video is analysed and the folder stays as it was).
// fps is the frames of the first passes over the first passes' time, comparable with
// "analyze fps"; pass2_share is the second passes' time over the first passes' time.
#include "afeprocessingthread.h"
#include "batchprocessingwidget.h"
#include "benchregistry.h"
#include "sorvexmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

struct PassTimes
{
    QMutex mutex;
    QElapsedTimer clock;
    qint64 started = 0;
    bool recalc = false;
    int frames = 0;
    double firstSeconds = 0;
    double secondSeconds = 0;
};

// Timed on the worker thread, so the GUI thread's own handling is inside the batch total only.
void timePasses(AfeProcessingThread *worker, PassTimes *times)
{
    QObject::connect(
        worker, &AfeProcessingThread::fileStarted, worker,
        [times](const QString &) {
            QMutexLocker lock(&times->mutex);
            times->started = times->clock.nsecsElapsed();
            times->recalc = false;
        },
        Qt::DirectConnection);
    QObject::connect(
        worker, &AfeProcessingThread::fileProgress, worker,
        [times](const QString &, int, int, bool afe) {
            QMutexLocker lock(&times->mutex);
            times->recalc = afe;
            if (!afe)
                ++times->frames;
        },
        Qt::DirectConnection);
    QObject::connect(
        worker, &AfeProcessingThread::fileFinished, worker,
        [times](const QString &) {
            QMutexLocker lock(&times->mutex);
            const double seconds = (times->clock.nsecsElapsed() - times->started) / 1e9;
            (times->recalc ? times->secondSeconds : times->firstSeconds) += seconds;
        },
        Qt::DirectConnection);
}

int batch(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.size() != 1 || !QFileInfo(args.first()).isDir()) {
        err << "usage: sorvex-bench batch FOLDER\n";
        return 2;
    }
    const QString source = QDir(args.first()).absolutePath();
    // The model starts the live feed, which writes "listerner.ini" into the working folder:
    // make that the program's own, as start-up does.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QTemporaryDir project;
    const QStringList videos = BatchProcessingWidget::scanVideos(source);
    for (const QString &video : videos) {
        const QString target = project.filePath(QDir(source).relativeFilePath(video));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(video, target);
    }
    if (videos.isEmpty()) {
        err << "no videos in " << source << "\n";
        return 1;
    }

    AfeProcessingThread *worker = SorvexModel::processingThread();
    PassTimes times;
    timePasses(worker, &times);
    QWidget window;
    auto *tab = new BatchProcessingWidget(worker, project.path(), &window);
    QEventLoop loop;
    QObject::connect(tab, &BatchProcessingWidget::batchFinished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    QElapsedTimer total;
    total.start();
    times.clock.start();
    tab->startBatch();
    loop.exec();
    const double totalSeconds = total.nsecsElapsed() / 1e9;

    QMutexLocker lock(&times.mutex);
    out << "batch_s=" << QString::number(totalSeconds, 'f', 3)
        << " pass1_s=" << QString::number(times.firstSeconds, 'f', 3)
        << " pass2_s=" << QString::number(times.secondSeconds, 'f', 3) << "\n";
    const double fps = times.firstSeconds > 0 ? times.frames / times.firstSeconds : 0;
    const double share = times.firstSeconds > 0 ? times.secondSeconds / times.firstSeconds : 0;
    out << "batch videos=" << videos.size() << " frames=" << times.frames
        << " fps=" << QString::number(fps, 'f', 1)
        << " pass2_share=" << QString::number(share, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("batch", "batch FOLDER   the two-pass batch of a project folder",
                                 batch);

} // namespace
