// sorvex-bench tabs VIDEO N: the analysis of VIDEO in a tab of the real main window, first
// alone and then with N other analysis tabs open on other sources. The others are copies of
// VIDEO that already have a results table, so opening them starts no analysis of their own.
// Each time runs from the opening of the tab until the GUI thread has handled the end of the
// analysis, since that is where the rows are written.
#include "afeprocessingthread.h"
#include "benchregistry.h"
#include "facedetectioncsv.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <opencv2/videoio.hpp>

namespace {

const int timeoutMs = 30 * 60 * 1000;

bool writeTable(const QString &video, int frames)
{
    FaceDetectionCSV table(QString {});
    for (int row = 0; row < frames; ++row) {
        table.setValue(row, QStringLiteral("frame"), row);
        table.setValue(row, QStringLiteral("success"), 1);
        table.setValue(row, QStringLiteral("happy"), row % 100);
    }
    return table.save(video + QStringLiteral(".sorvex.csv"), true);
}

// Runs the event loop until the GUI thread has handled the worker's end of video, or the time
// is up; true in the first case.
bool waitForEnd(AfeProcessingThread *worker, const QString &video, QObject *context)
{
    QEventLoop loop;
    bool ended = false;
    // Posted once more, so it runs after the tab's own handling of the end, posted with it.
    QObject::connect(
        worker, &AfeProcessingThread::fileFinished, context,
        [&](const QString &name) {
            if (name != video)
                return;
            QTimer::singleShot(0, context, [&] {
                ended = true;
                loop.quit();
            });
        },
        Qt::QueuedConnection);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

// Seconds from the opening of video's tab to the end of its analysis, with a tab open on
// each of others first; negative when the analysis did not end.
double timeAnalysis(const QString &video, const QStringList &others)
{
    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    for (const QString &other : others)
        window.openSource(other);
    QObject context;
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QElapsedTimer timer;
    timer.start();
    QTimer::singleShot(0, &window, [&window, video] { window.openSource(video); });
    if (!waitForEnd(worker, video, &context))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The worker loads its face models on its first frame; that is no tab's cost.
void warmUp(const QString &video)
{
    AfeProcessingThread *worker = SorvexModel::processingThread();
    if (!worker->isWorking())
        worker->initAndStart();
    QEventLoop loop;
    QObject context;
    QObject::connect(worker, &AfeProcessingThread::frameProcessed, &context,
                     [&loop] { loop.quit(); });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (worker->openFile(video))
        loop.exec();
    worker->cancelJob();
    worker->finish();
    worker->wait();
}

int runTabs(const QStringList &args)
{
    QTextStream err(stderr);
    const QString video = args.value(0);
    bool ok = false;
    const int others = args.value(1).toInt(&ok);
    if (video.isEmpty() || !ok || others < 0) {
        err << "usage: sorvex-bench tabs VIDEO N\n";
        return 2;
    }
    const int frames = int(cv::VideoCapture(video.toStdString()).get(cv::CAP_PROP_FRAME_COUNT));
    if (frames <= 0) {
        err << "tabs: cannot read " << video << "\n";
        return 1;
    }
    // The window keeps its recent sources in the user's documents: give it a home of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    const QString suffix = QStringLiteral(".") + QFileInfo(video).suffix();
    auto copy = [&](const QString &name) {
        const QString path = home.filePath(name + suffix);
        return QFile::copy(video, path) ? path : QString();
    };
    const QString warm = copy(QStringLiteral("warm"));
    const QString alone = copy(QStringLiteral("alone"));
    const QString with = copy(QStringLiteral("with"));
    QStringList sources;
    for (int i = 0; i < others; ++i) {
        const QString other = copy(QStringLiteral("other-%1").arg(i + 1));
        if (other.isEmpty() || !writeTable(other, frames)) {
            err << "tabs: cannot make the other sources\n";
            return 1;
        }
        sources << other;
    }
    if (warm.isEmpty() || alone.isEmpty() || with.isEmpty()) {
        err << "tabs: cannot copy " << video << "\n";
        return 1;
    }
    // The model starts the live feed, which writes "listerner.ini" into the working folder:
    // make that the program's own, as start-up does.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    warmUp(warm);
    const double secondsAlone = timeAnalysis(alone, {});
    const double secondsWith = timeAnalysis(with, sources);
    if (secondsAlone <= 0 || secondsWith <= 0) {
        err << "tabs: the analysis did not end\n";
        return 1;
    }
    QTextStream(stdout) << "tabs n=" << others
                        << " seconds_alone=" << QString::number(secondsAlone, 'f', 2)
                        << " seconds_with=" << QString::number(secondsWith, 'f', 2)
                        << " ratio=" << QString::number(secondsWith / secondsAlone, 'f', 2) << "\n";
    return 0;
}

const BenchRegistry::Entry
    entry("tabs",
          "tabs VIDEO N   analyse VIDEO in the main window, alone and with N "
          "other analysis tabs open",
          runTabs);

} // namespace
