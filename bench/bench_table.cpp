/*
 * Saves made-up detections one by one into a CSV table in a temporary folder and prints the mean
 * time of the earliest and the latest saves. The static entry at the end registers the command
 * before main() runs, so nothing here is called by name. The two means are printed for comparison;
 * they do not affect the exit code.
 */
#include "benchregistry.h"
#include "facedetectioncsv.h"
#include "faceprocessor.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

// Times saving the results table once per frame, the way a live recording or an analysis
// view writes it: each new record is written with save true into a new table. The mean cost
// of the last saves must stay close to that of the first ones.
namespace {

// Derives the record from the frame number alone, so runs are repeatable while neighbouring rows
// differ. Frame 150, for instance, gets timestamp 6000 and a first emotion value of 50.
FaceDetection benchRecord(int frame)
{
    FaceDetection d;
    d.frame = frame;
    d.timestamp = qint64(frame) * 40;
    d.success = true;
    d.confidence = 0.93;
    d.gazeLeft = QVector3D(0.11f, -0.21f, -0.97f);
    d.gazeRight = QVector3D(0.13f, -0.19f, -0.96f);
    d.gazeAngle = QVector2D(0.12f, -0.2f);
    d.headTranslation = QVector3D(12.5f, -31.25f, 612.f);
    d.headRotation = QVector3D(0.05f, -0.11f, 0.02f);
    for (int i = 0; i < FaceProcessor::auCount; ++i) {
        d.auIntensities << 0.37f * float(i % 5) + 0.01f * float(frame % 100);
        d.auPresences << ((i + frame) % 3 == 0);
        d.auNormed << (i * 7 + frame) % 100;
    }
    d.emotions = { frame % 100, 5, 10, 20, 30, 35 };
    for (int i = 0; i < FaceDetectionCSV::landmarkCount; ++i)
        d.landmarks << QPoint(300 + i + frame % 7, 200 + 2 * i);
    return d;
}

// Averages nanoseconds and returns milliseconds: 2000000 and 4000000 give 3.0. The range is not
// checked, so first + count must not exceed ns.size().
double meanMs(const std::vector<qint64> &ns, size_t first, size_t count)
{
    if (count == 0)
        return 0.0;
    qint64 total = 0;
    for (size_t i = first; i < first + count; ++i)
        total += ns[i];
    return double(total) / double(count) / 1e6;
}

int run(const QStringList &args)
{
    // Text that is not a number converts to 0 and is raised to 1, so at least one row is timed.
    const int rows = args.isEmpty() ? 15000 : std::max(1, args.first().toInt());
    QTextStream out(stdout);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "table: no temporary folder\n";
        return 1;
    }
    FaceDetectionCSV table(dir.filePath(QStringLiteral("bench.mp4.sorvex.csv")));
    std::vector<qint64> ns;
    ns.reserve(size_t(rows));
    QElapsedTimer timer;
    for (int frame = 0; frame < rows; ++frame) {
        const FaceDetection d = benchRecord(frame);
        // Started only after the record is built, which keeps that work out of the measured time.
        timer.start();
        table.setDetection(d, true);
        ns.push_back(timer.nsecsElapsed());
    }
    // Short runs shrink the window, and below 200 rows the two windows overlap: 150 rows compare
    // rows 0-99 with rows 50-149.
    const size_t window = std::min<size_t>(100, ns.size());
    const double first = meanMs(ns, 0, window);
    const double last = meanMs(ns, ns.size() - window, window);
    const QFileInfo info(table.path());
    out << "file " << info.size() << " bytes, " << table.count() << " rows\n";
    out << "table rows=" << rows << " first_ms=" << QString::number(first, 'f', 3)
        << " last_ms=" << QString::number(last, 'f', 3) << "\n";
    return 0;
}

const BenchRegistry::Entry
    entry("table", "table ROWS: per-frame saving of a results table of ROWS rows", run);

} // namespace
