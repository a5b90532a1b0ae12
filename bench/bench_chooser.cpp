// sorvex-bench chooser [FRAMES [SUFFIX [SIZE]]]: the opening of the best-neutral-frame chooser
// on a video of FRAMES frames (5,000 unless given; an mp4 file, 640x480, unless SUFFIX and
// SIZE such as mkv and 1920x1080 say otherwise) with a complete results table, as the video
// tab opens it: the search of the table, then the dialog with a picture per candidate. The
// frames of the table are all quiet, so the candidates lie spread over the whole video.
// Target: the chooser on screen under one second after the request.
#include "benchregistry.h"
#include "bestneutralframesdialog.h"
#include "exactframereader.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"
#include "neutralframesearch.h"
#include "videoanalysiswidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

const double targetSeconds = 1.0;

// FRAMES frames of the fixture clip of a face, looped, as a user's recording is encoded.
bool makeVideo(const QString &path, int frames, const QString &size, QString *errors)
{
    const QString clip = QStringLiteral(SORVEX_FIXTURES_DIR "/clips/a-expressions.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 { "-v", "error", "-y", "-stream_loop", "-1", "-i", clip, "-frames:v",
                   QString::number(frames), "-vf", "scale=" + QString(size).replace('x', ':'),
                   "-c:v", "libx264", "-pix_fmt", "yuv420p", path });
    const bool ran = ffmpeg.waitForFinished(600000);
    *errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    return ran && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A complete table of quiet, nearly frontal faces, every column of a found face written; the
// angles and AU values vary a little and pseudo-randomly, so that the best frames are
// scattered over the video.
bool writeTable(const QString &video, int frames)
{
    FaceDetectionCSV table(QString {});
    const int aus = FaceProcessor::AUNames().size();
    quint32 seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % quint32(range));
    };
    for (int row = 0; row < frames; ++row) {
        FaceDetection d;
        d.frame = row;
        d.timestamp = row * 40;
        d.success = true;
        d.confidence = 0.9;
        for (int i = 0; i < FaceDetection::landmarkCount; ++i)
            d.landmarks << QPoint(120 + 3 * (i % 10) + next(3), 80 + 3 * (i / 10) + next(3));
        for (int i = 0; i < aus; ++i) {
            d.auIntensities << float(next(10)) / 10.0f;
            d.auPresences << false;
            d.auNormed << next(10);
        }
        d.gazeLeft = QVector3D(0.1f, 0.1f, -0.99f);
        d.gazeRight = QVector3D(0.1f, 0.1f, -0.99f);
        d.headTranslation = QVector3D(10, 20, 600);
        d.headRotation = QVector3D(next(100) / 1000.0f, next(100) / 1000.0f, next(100) / 1000.0f);
        d.emotions = { next(20), next(20), next(20), next(20), next(20), next(20) };
        table.setDetection(d, false);
    }
    return table.save(video + QStringLiteral(".sorvex.csv"), true);
}

int runChooser(const QStringList &args)
{
    QTextStream err(stderr);
    bool ok = true;
    const int frames = args.isEmpty() ? 5000 : args.first().toInt(&ok);
    if (!ok || frames < 2) {
        err << "usage: sorvex-bench chooser [FRAMES [SUFFIX [SIZE]]]\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString video =
        dir.filePath(QStringLiteral("clip.") + args.value(1, QStringLiteral("mp4")));
    QString errors;
    const QString size = args.value(2, QStringLiteral("640x480"));
    if (!makeVideo(video, frames, size, &errors) || !writeTable(video, frames)) {
        err << "chooser: cannot make the video and its table\n" << errors << "\n";
        return 1;
    }

    // The search of the table alone.
    QElapsedTimer timer;
    timer.start();
    const QMap<int, NeutralFrameCandidate> candidates = findBestNeutralFrames(video);
    const double search = timer.nsecsElapsed() / 1e9;

    // The opening as the user waits for it, from the tab's request: until the chooser is on
    // screen, and until it shows every candidate's picture.
    VideoAnalysisWidget tab;
    tab.resize(1600, 1000);
    tab.show();
    if (!tab.open(video)) {
        err << "chooser: the tab cannot open the video\n";
        return 1;
    }
    double shown = -1;
    double pictures = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &tab, [&] {
        auto *dialog = qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (shown < 0)
            shown = timer.nsecsElapsed() / 1e9;
        if (dialog->picturesPending() > 0)
            return;
        pictures = timer.nsecsElapsed() / 1e9;
        poll.stop();
        dialog->reject();
    });
    poll.start(1);
    timer.restart();
    tab.showBestNeutralFrames();
    QTextStream(stdout) << "chooser frames=" << frames << " candidates=" << candidates.size()
                        << " search_s=" << QString::number(search, 'f', 3)
                        << " opening_s=" << QString::number(shown, 'f', 3)
                        << " pictures_s=" << QString::number(pictures, 'f', 3)
                        << " target_s=" << QString::number(targetSeconds, 'f', 1) << "\n";
    return candidates.isEmpty() || shown < 0 || shown > targetSeconds ? 1 : 0;
}

const BenchRegistry::Entry entry("chooser",
                                 "chooser [FRAMES [SUFFIX [SIZE]]]   open the best-neutral-frame "
                                 "chooser on a video of FRAMES frames (5000) with a complete "
                                 "table",
                                 runChooser);

} // namespace
