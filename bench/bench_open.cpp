#include "afeprocessingthread.h"
#include "benchregistry.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"
#include "sorvexmodel.h"
#include "videoanalysiswidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

// Opens an analysed video's tab headless and times the opening with the building of all its
// graph rows. Without a video, a 30,000-frame one and its results table are made first.
namespace {

const int generatedFrames = 30000;

bool makeVideo(const QString &path)
{
    QProcess ffmpeg;
    // The tiny frame size keeps encoding short; 30,000 frames at 25 per second make 20 minutes of
    // video.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=size=64x48:rate=25", "-frames:v", QString::number(generatedFrames),
                   "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path });
    // waitForFinished is false when ffmpeg did not start or ran past ten minutes, and the exit
    // code is then not consulted.
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0;
}

bool makeTable(const QString &video)
{
    FaceDetectionCSV table(QString {});
    const QStringList aus = FaceProcessor::AUNames().keys();
    for (int row = 0; row < generatedFrames; ++row) {
        table.setValue(row, QStringLiteral("frame"), row);
        // Row 0 and every fiftieth row after it count as failed detections.
        table.setValue(row, QStringLiteral("success"), row % 50 ? 1 : 0);
        // The factor e + 3 gives each emotion its own slope, wrapped to 0..99: row 41 with e = 2
        // gives 205 % 100 = 5.
        for (int e = 0; e < emotionCount; ++e)
            table.setValue(row, emotionKeys[e], (row * (e + 3)) % 100);
        for (const QString &au : aus)
            table.setValue(row, au + QStringLiteral("_n"), row % 97);
        table.setValue(row, QStringLiteral("pose_Rx"), 0.001 * (row % 300));
        table.setValue(row, QStringLiteral("pose_Ry"), -0.001 * (row % 200));
        table.setValue(row, QStringLiteral("pose_Rz"), 0.0005 * (row % 100));
    }
    return table.save(video + QStringLiteral(".sorvex.csv"), true);
}

int runOpen(const QStringList &args)
{
    QTemporaryDir dir;
    QString video = args.value(0);
    if (!video.isEmpty())
        video = QFileInfo(video).absoluteFilePath();
    // The model starts the live feed, which writes "listerner.ini" into the working folder:
    // make that the program's own, as start-up does.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    if (video.isEmpty()) {
        video = dir.filePath(QStringLiteral("bench.mp4"));
        if (!makeVideo(video) || !makeTable(video)) {
            QTextStream(stderr) << "open: cannot make the test video and its table\n";
            return 1;
        }
    } else if (!QFileInfo::exists(video + QStringLiteral(".sorvex.csv"))) {
        QTextStream(stderr) << "open: " << video << " has no results table\n";
        return 2;
    }
    // The worker's face models load on first use; that start-up cost is not the opening's.
    SorvexModel::processingThread()->setFile(video);
    VideoAnalysisWidget tab;
    tab.resize(1600, 1000);
    QElapsedTimer timer;
    timer.start();
    const bool opened = tab.open(video);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!opened) {
        QTextStream(stderr) << "open: cannot open " << video << "\n";
        return 1;
    }
    QTextStream(stdout) << "open rows=" << tab.table()->count()
                        << " ms=" << QString::number(ms, 'f', 1) << "\n";
    return 0;
}

const BenchRegistry::Entry entry("open", "open [VIDEO]   open an analysed video's tab headless",
                                 runOpen);

} // namespace
