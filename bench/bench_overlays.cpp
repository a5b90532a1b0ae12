// sorvex-bench overlays [--frames N] [--trail T] [--width W] [--height H]
// Draws every analytics overlay (face box, landmarks, gaze trail, heat map, fixation path)
// on N frames of W x H from synthetic tables, as a frame viewer's fetch does. Last line:
// "overlays ms_per_frame=M box=B points=P trail=R heatmap=S fixations=F" (mean milliseconds).

#include "benchregistry.h"

#include "faceboxrenderer.h"
#include "facepointsrenderer.h"
#include "fixationsrenderer.h"
#include "numerictablecsv.h"
#include "shadowmaprenderer.h"
#include "trackrenderer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTextStream>

#include <cmath>

namespace {

// Falls back when the name is absent or is the last argument with no value after it. A value that
// is no number becomes 0, not the fallback.
int option(const QStringList &args, const QString &name, int fallback)
{
    const int i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
}

void fillTables(NumericTableCSV &face, NumericTableCSV &gaze, int rows, int width, int height)
{
    for (int r = 0; r < rows; ++r) {
        face.setValue(r, QStringLiteral("pose_Tx"), 20.0 * std::sin(r * 0.05));
        face.setValue(r, QStringLiteral("pose_Ty"), -10.0);
        face.setValue(r, QStringLiteral("pose_Tz"), 700.0);
        face.setValue(r, QStringLiteral("pose_Rx"), 0.1 * std::sin(r * 0.03));
        face.setValue(r, QStringLiteral("pose_Ry"), 0.2 * std::cos(r * 0.02));
        face.setValue(r, QStringLiteral("pose_Rz"), 0.05);
        // Places the 68 points around the frame's centre at radius 150, 0.1 radians apart. At 1920
        // x 1080 point 0 lies at (1110, 540), and the last angle, 6.7, goes just past a full turn.
        for (int i = 0; i < 68; ++i) {
            face.setValue(r, QStringLiteral("x%1").arg(i), width / 2 + 150 * std::cos(i * 0.1));
            face.setValue(r, QStringLiteral("y%1").arg(i), height / 2 + 150 * std::sin(i * 0.1));
        }
        // Dwell for ten samples, then jump: fixations for the path.
        const int spot = r / 10;
        // Row 25 has spot 2, so at 1920 x 1080 it gets time 825, x = 794 + 1 = 795 and y = 422 + 1
        // = 423. The small remainders add jitter within a dwell, and the modulo wraps the jumps at
        // the frame size.
        gaze.setValue(r, QStringLiteral("Timestamp"), r * 33);
        gaze.setValue(r, QStringLiteral("X_px"), (spot * 397) % width + r % 3);
        gaze.setValue(r, QStringLiteral("Y_px"), (spot * 211) % height + r % 2);
    }
}

int run(const QStringList &args)
{
    const int frames = option(args, "--frames", 200);
    const int trail = option(args, "--trail", 100);
    const int width = option(args, "--width", 1920);
    const int height = option(args, "--height", 1080);
    // The last row drawn is trail + frames - 1; with the defaults that is 299 of 301 rows, so
    // rendering stays inside the tables.
    const int rows = frames + trail + 1;

    // The renderers are given pointers to these tables, so the tables are declared first and
    // destroyed last.
    NumericTableCSV face;
    NumericTableCSV gaze;
    fillTables(face, gaze, rows, width, height);
    FaceBoxRenderer box(&face);
    FacePointsRenderer points(&face);
    TrackRenderer track(&gaze, rows);
    ShadowMapRenderer shadow(&gaze, rows);
    FixationsRenderer fixations(&gaze, rows);
    // The casts give the three renderers one common pointer type, which the braced list needs to
    // be looped over.
    for (SlidingRenderer *s :
         { static_cast<SlidingRenderer *>(&track), static_cast<SlidingRenderer *>(&shadow),
           static_cast<SlidingRenderer *>(&fixations) })
        s->setTrailLength(trail);
    fixations.setFixationLength(100);

    // The order fixes which slot of nanoseconds belongs to which overlay; the labels printed below
    // rely on it.
    AnalyticsRenderer *renderers[] = { &box, &points, &track, &shadow, &fixations };
    qint64 nanoseconds[5] = {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    for (int f = 0; f < frames; ++f) {
        // Clears the last frame's drawing before the timer starts, so overlays do not pile up and
        // the fill is not counted.
        image.fill(Qt::gray);
        for (int k = 0; k < 5; ++k) {
            timer.start();
            // Starting at row trail gives the first frame as many earlier rows to draw from as the
            // later ones have.
            renderers[k]->render(&image, trail + f);
            nanoseconds[k] += timer.nsecsElapsed();
        }
    }
    // Turns a sum over all frames into a mean: 400,000,000 ns over 200 frames is 2 ms.
    const auto ms = [frames](qint64 ns) {
        return ns / 1.0e6 / frames;
    };
    qint64 total = 0;
    for (qint64 ns : nanoseconds)
        total += ns;
    QTextStream(stdout) << "overlays ms_per_frame=" << ms(total) << " box=" << ms(nanoseconds[0])
                        << " points=" << ms(nanoseconds[1]) << " trail=" << ms(nanoseconds[2])
                        << " heatmap=" << ms(nanoseconds[3]) << " fixations=" << ms(nanoseconds[4])
                        << '\n';
    return 0;
}

const BenchRegistry::Entry entry("overlays",
                                 "overlays [--frames N] [--trail T] [--width W] [--height H]", run);

} // namespace
