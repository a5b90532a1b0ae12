/*
 * Draws analytics overlays into white images and inspects chosen pixels, so whatever is not white
 * was painted by the renderer under test. The tables hold one row per moment, and render() is
 * given the row to show; the sliding renderers also look back from it over a trail of older rows.
 * The arithmetic behind the trail, the heat map and the fixations is tested separately through
 * static functions with data rows. The last tests run renderers on a second thread and against a
 * stub tracker process.
 */
#include "etwrapper.h"
#include "eyetrackerrenderer.h"
#include "faceboxrenderer.h"
#include "facepointsrenderer.h"
#include "fixationsrenderer.h"
#include "headposedrawing.h"
#include "numerictablecsv.h"
#include "shadowmaprenderer.h"
#include "trackrenderer.h"

#include <QFuture>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <QtConcurrent>
#include <QtTest>

#include <limits>
#include <memory>

using Fixation = FixationsRenderer::Fixation;
using GazeSample = FixationsRenderer::GazeSample;
// Qt Test carries column values in QVariant, which needs these vector types to be declared as
// metatypes.
Q_DECLARE_METATYPE(QVector<GazeSample>)
Q_DECLARE_METATYPE(QVector<Fixation>)

namespace {

QImage whiteImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// The comparison is exact and includes alpha, so even the faintest trace of paint makes it false.
bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// An eye-tracking table of gaze points with time stamps 40 ms apart unless given.
void fillGaze(NumericTableCSV &table, const QVector<QPoint> &points, QVector<qint64> times = {})
{
    table.setHeaders({ "Timestamp", "X_px", "Y_px" });
    for (int r = 0; r < points.size(); ++r) {
        // Without given times, row r is stamped r * 40, so row 3 is at 120 ms. Given times need
        // one entry for each point.
        table.setValue(r, QStringLiteral("Timestamp"), times.isEmpty() ? r * 40 : times.at(r));
        table.setValue(r, QStringLiteral("X_px"), points.at(r).x());
        table.setValue(r, QStringLiteral("Y_px"), points.at(r).y());
    }
}

// The values must follow the order of the column list, six of them, and they go into row 0.
void fillPose(NumericTableCSV &table, const QVector<double> &pose)
{
    const QStringList columns { "pose_Tx", "pose_Ty", "pose_Tz", "pose_Rx", "pose_Ry", "pose_Rz" };
    table.setHeaders(columns);
    for (int c = 0; c < columns.size(); ++c)
        table.setValue(0, columns.at(c), pose.at(c));
}

// Blending a translucent colour over white rounds each channel, so blended pixels are compared
// with a small tolerance.
bool fuzzy(int actual, int expected, int tolerance = 3)
{
    return qAbs(actual - expected) <= tolerance;
}

} // namespace

class TestRenderers final : public QObject
{
    Q_OBJECT

private slots:
    void faceBox();
    void faceBoxSkipsEdgesWithBothEndsOutside();
    void facePoints();
    void nothingOnNullImageOrTable();
    void slidingRenderersSkipRowZero();
    void trailFades();
    void trailAlpha_data();
    void trailAlpha();
    void heatMapCells_data();
    void heatMapCells();
    void heatMapAlpha_data();
    void heatMapAlpha();
    void heatMapPixels();
    void heatMapWithoutPointsOnTheGrid();
    void fixations_data();
    void fixations();
    void fixationPath();
    void lengthsSetWhileRendering();
    void gazeMarker();
};

void TestRenderers::faceBox()
{
    NumericTableCSV table;
    fillPose(table, { 0, 0, 1000, 0, 0, 0 });
    FaceBoxRenderer renderer(&table);
    QImage image = whiteImage(640, 480);
    renderer.render(&image, 0);

    // 640 x 480 gives focal length (375 + 500) / 2 = 437.5 and the centre (320, 240).
    const auto lines = headPoseBoxLines({ 0, 0, 1000, 0, 0, 0 }, 437.5f, 437.5f, 320, 240);
    // A fixed number pins the projection helper itself, 48.61 pixels below the centre row. The
    // renderer is then checked against the helper's lines.
    QVERIFY(qAbs(lines[0][1] - 288.61f) < 0.01f);
    for (const auto &l : lines) {
        // The ends are cut to whole pixels before they are averaged, so the probe sits on a line
        // drawn between whole-pixel points.
        const QPoint middle(int((int(l[0]) + int(l[2])) / 2), int((int(l[1]) + int(l[3])) / 2));
        QCOMPARE(image.pixelColor(middle), QColor(50, 100, 160));
    }
    QCOMPARE(image.pixelColor(320, 240), QColor(Qt::white)); // no brush
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            QCOMPARE(QColor(p), QColor(50, 100, 160)); // one colour, no antialiasing
            ++coloured;
        }
    }
    QVERIFY(coloured > 500);
}

// A row without a face holds pose 0: the box surrounds the camera, every vertex projects
// outside the frame, and side edges that cross the whole frame must not be drawn.
void TestRenderers::faceBoxSkipsEdgesWithBothEndsOutside()
{
    const auto lines = headPoseBoxLines({ 0, 0, 0, 0, 0, 0 }, 500, 500, 320, 240);
    const QRectF frame(0, 0, 640, 480);
    bool crossing = false;
    for (const auto &l : lines) {
        // Each line holds one end in elements 0 and 1 and the other in 2 and 3. This makes sure
        // that the pose really puts all ends outside.
        QVERIFY(!frame.contains(l[0], l[1]) && !frame.contains(l[2], l[3]));
        crossing = crossing || frame.contains((l[0] + l[2]) / 2, (l[1] + l[3]) / 2);
    }
    // At least one edge must have its middle inside the frame. Otherwise the image would stay
    // white anyway and the check below would prove nothing.
    QVERIFY(crossing);

    NumericTableCSV table;
    fillPose(table, { 0, 0, 0, 0, 0, 0 });
    FaceBoxRenderer renderer(&table);
    QImage image = whiteImage(640, 480);
    renderer.render(&image, 0);
    QVERIFY(allWhite(image));

    // One end inside is enough: the box beside the frame's right border.
    fillPose(table, { 700, 0, 1000, 0, 0, 0 });
    // A point at this translation projects to x = 320 + 437.5 * 0.7 = 626.25, just left of the
    // border at 640.
    renderer.render(&image, 0);
    QVERIFY(!allWhite(image));
}

void TestRenderers::facePoints()
{
    NumericTableCSV table;
    QStringList headers;
    for (int i = 0; i < 70; ++i)
        headers << QStringLiteral("x%1").arg(i) << QStringLiteral("y%1").arg(i);
    table.setHeaders(headers);
    for (int i = 0; i < 70; ++i) {
        // The points form a grid of ten per row, 30 pixels apart. Point 67 has column 7 and row 6,
        // which gives (230, 200).
        table.setValue(0, QStringLiteral("x%1").arg(i), 20.0 + (i % 10) * 30);
        table.setValue(0, QStringLiteral("y%1").arg(i), 20.0 + (i / 10) * 30);
    }
    FacePointsRenderer renderer(&table);
    QImage image = whiteImage(320, 240);
    renderer.render(&image, 0);
    // The centre of point 0 is (20, 20), so this pixel lies 4 below it, on the circle's outline.
    QCOMPARE(image.pixelColor(20, 24), QColor(50, 100, 160)); // point 0, outline
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white)); // its white fill
    QCOMPARE(image.pixelColor(230, 204), QColor(50, 100, 160)); // point 67
    // Points 68 and 69 would be at (260, 200) and (290, 200), inside this strip, while point 67
    // ends well to the left of it.
    QVERIFY(allWhite(image.copy(250, 190, 70, 20))); // points 68 and 69: not drawn
}

void TestRenderers::nothingOnNullImageOrTable()
{
    // The renderers are given the table's address. It is declared before them and so is destroyed
    // after them.
    NumericTableCSV table;
    fillGaze(table, { { 10, 10 }, { 20, 20 }, { 30, 30 } });
    std::vector<std::unique_ptr<AnalyticsRenderer>> renderers;
    renderers.emplace_back(new FaceBoxRenderer(&table));
    renderers.emplace_back(new FacePointsRenderer(&table));
    renderers.emplace_back(new ShadowMapRenderer(&table, 3));
    renderers.emplace_back(new TrackRenderer(&table, 3));
    renderers.emplace_back(new FixationsRenderer(&table, 3));
    QImage null;
    for (auto &renderer : renderers) {
        renderer->render(nullptr, 2);
        renderer->render(&null, 2);
        QVERIFY(null.isNull());
        // Up to here the table was valid and the image was not; now it is the other way round.
        renderer->setTable(nullptr);
        QImage image = whiteImage(100, 100);
        renderer->render(&image, 2);
        QVERIFY(allWhite(image));
    }
}

void TestRenderers::slidingRenderersSkipRowZero()
{
    NumericTableCSV table;
    fillGaze(table, { { 50, 50 }, { 52, 50 } });
    ShadowMapRenderer shadow(&table, 2);
    TrackRenderer track(&table, 2);
    FixationsRenderer fixations(&table, 2);
    for (AnalyticsRenderer *renderer :
         { static_cast<AnalyticsRenderer *>(&shadow), static_cast<AnalyticsRenderer *>(&track),
           static_cast<AnalyticsRenderer *>(&fixations) }) {
        QImage image = whiteImage(100, 100);
        renderer->render(&image, 0);
        QVERIFY(allWhite(image));
    }
    // The same table does give a picture for row 1, so the blank images above come from row 0 and
    // not from unusable data.
    QImage image = whiteImage(100, 100);
    shadow.render(&image, 1);
    QVERIFY(!allWhite(image));
}

void TestRenderers::trailFades()
{
    NumericTableCSV table;
    // The points lie 100 pixels apart on one line, so the middles of the segments are at x = 60,
    // 160 and 260, oldest first.
    fillGaze(table, { { 10, 50 }, { 110, 50 }, { 210, 50 }, { 310, 50 } });
    TrackRenderer renderer(&table, 4);
    renderer.setTrailLength(3);
    QImage image = whiteImage(400, 100);
    renderer.render(&image, 3);

    // Red over white: green and blue fall by the segment's alpha (255, 170, 85).
    const QColor newest = image.pixelColor(260, 50);
    const QColor middle = image.pixelColor(160, 50);
    const QColor oldest = image.pixelColor(60, 50);
    QCOMPARE(newest.red(), 255);
    QVERIFY2(fuzzy(newest.green(), 0), qPrintable(newest.name()));
    // Green is 255 minus alpha: 255 - 170 = 85 here and 255 - 85 = 170 for the oldest segment.
    QVERIFY2(fuzzy(middle.green(), 85), qPrintable(middle.name()));
    QVERIFY2(fuzzy(oldest.green(), 170), qPrintable(oldest.name()));
    QCOMPARE(image.pixelColor(200, 80), QColor(Qt::white));

    // A shorter trail stops earlier.
    renderer.setTrailLength(1);
    image = whiteImage(400, 100);
    renderer.render(&image, 3);
    QVERIFY(fuzzy(image.pixelColor(260, 50).green(), 0));
    QCOMPARE(image.pixelColor(160, 50), QColor(Qt::white));
}

// The rows fit 255 * (1 - i / trail) cut to a whole number: 50 of 100 gives 127.5 and so 127. For
// 1 of 3 the exact result is 170, but single precision lands just below it and the cut gives 169.
void TestRenderers::trailAlpha_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("trail");
    QTest::addColumn<int>("alpha");
    QTest::newRow("newest") << 0 << 100 << 255;
    QTest::newRow("middle") << 50 << 100 << 127;
    QTest::newRow("oldest of 100") << 99 << 100 << 2;
    QTest::newRow("second of 3, single precision") << 1 << 3 << 169;
}

void TestRenderers::trailAlpha()
{
    QFETCH(int, i);
    QFETCH(int, trail);
    QFETCH(int, alpha);
    QCOMPARE(TrackRenderer::segmentAlpha(i, trail), alpha);
}

// Cells are 100 pixels square and numbered row by row. A width of 640 needs 7 columns, the last
// one partly filled, so (150, 120) in row 1, column 1 has index 7 + 1 = 8. A width of 600 has just
// 6 columns, and x = 600 would fall into a seventh.
void TestRenderers::heatMapCells_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("cell"); // -1: no cell
    QTest::addColumn<int>("cellCount");

    QTest::newRow("600 wide, x = 600 has no cell")
        << QSize(600, 200) << QPoint(600, 50) << -1 << 12;
    QTest::newRow("640 wide, x = 640 in the last column")
        << QSize(640, 200) << QPoint(640, 50) << 6 << 14;
    QTest::newRow("origin") << QSize(640, 200) << QPoint(0, 0) << 0 << 14;
    QTest::newRow("second row") << QSize(640, 200) << QPoint(150, 120) << 8 << 14;
    // A height of 200 makes two full rows, 0 to 199, so y = 200 already belongs to a third row
    // that does not exist.
    QTest::newRow("bottom border of full rows") << QSize(640, 200) << QPoint(10, 200) << -1 << 14;
    QTest::newRow("left of the frame") << QSize(640, 200) << QPoint(-1, 50) << -1 << 14;
    QTest::newRow("below the frame") << QSize(640, 200) << QPoint(50, 201) << -1 << 14;
}

void TestRenderers::heatMapCells()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(int, cell);
    QFETCH(int, cellCount);
    const auto cells = ShadowMapRenderer::gridCells({ point }, size);
    // The expected index -1 matches no cell, so for those rows the loop demands that the whole
    // grid is empty.
    QCOMPARE(cells.size(), cellCount);
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(cells.at(i).size(), i == cell ? 1 : 0);
}

void TestRenderers::heatMapAlpha_data()
{
    QTest::addColumn<int>("maxCount");
    QTest::addColumn<int>("alpha");
    QTest::newRow("one point") << 1 << 255;
    QTest::newRow("two points") << 2 << 127;
    QTest::newRow("three points") << 3 << 85;
    // The alpha is 255 divided by the fullest cell's count in whole numbers: 255 / 2 = 127, 255 /
    // 3 = 85, and 255 / 400 = 0.
    QTest::newRow("400 points") << 400 << 0;
    // A count of 0 must give 0 and must not reach the division.
    QTest::newRow("no point on the grid") << 0 << 0;
}

void TestRenderers::heatMapAlpha()
{
    QFETCH(int, maxCount);
    QFETCH(int, alpha);
    QCOMPARE(ShadowMapRenderer::discAlpha(maxCount), alpha);
}

void TestRenderers::heatMapPixels()
{
    // Two points in one cell: discs of alpha 127, darkest at their centres.
    NumericTableCSV table;
    fillGaze(table, { { 10, 10 }, { 90, 90 }, { 350, 350 } });
    ShadowMapRenderer renderer(&table, 3);
    QImage image = whiteImage(400, 400);
    renderer.render(&image, 1);
    QVERIFY2(fuzzy(QColor(image.pixel(10, 10)).red(), 128),
             qPrintable(QColor(image.pixel(10, 10)).name()));
    // The two centres are about 113 pixels apart, and neither is darkened by the other disc: 255 -
    // 127 = 128 at both.
    QVERIFY(fuzzy(QColor(image.pixel(90, 90)).red(), 128));
    QCOMPARE(image.pixelColor(200, 200), QColor(Qt::white)); // beyond both discs
    QCOMPARE(image.pixelColor(350, 350), QColor(Qt::white)); // row 2 is newer than row 1

    // One point alone in the fullest cell: its centre turns black, its rim stays light.
    renderer.setTrailLength(1);
    image = whiteImage(400, 400);
    renderer.render(&image, 2);
    // With a trail of 1 the fullest cell has one point, so alpha is 255 and the centre is black.
    // The next probe is 49 pixels below it, where the disc has almost faded out.
    QVERIFY(QColor(image.pixel(350, 350)).red() < 10);
    QVERIFY(QColor(image.pixel(350, 399)).red() > 240);
    QCOMPARE(image.pixelColor(90, 90), QColor(Qt::white));

    // 400 points in one cell with a trail of 400: alpha 0, nothing shows.
    QVector<QPoint> crowd(401, QPoint(50, 50));
    fillGaze(table, crowd);
    renderer.setTrailLength(400);
    image = whiteImage(200, 200);
    // Row 400 is the last of the 401, so a trail of 400 finds its full number of points.
    renderer.render(&image, 400);
    QVERIFY(allWhite(image));
}

void TestRenderers::heatMapWithoutPointsOnTheGrid()
{
    NumericTableCSV table;
    // The points lie outside on the left, on the right and above. No cell is filled, so the
    // largest count is 0.
    fillGaze(table, { { -50, -50 }, { 5000, 10 }, { 10, -1 } });
    ShadowMapRenderer renderer(&table, 3);
    QImage image = whiteImage(200, 200);
    renderer.render(&image, 2);
    QVERIFY(allWhite(image));
}

// Neighbouring samples are taken in pairs. A close pair extends a run and a distant one closes it;
// a closed run counts as a fixation if it lasts at least fixationLength. The centre is the mean of
// the newer point of each pair, and count is the number of pairs, not of samples.
void TestRenderers::fixations_data()
{
    QTest::addColumn<QVector<GazeSample>>("samples"); // newest first
    QTest::addColumn<int>("trail");
    QTest::addColumn<int>("fixationLength");
    QTest::addColumn<QVector<Fixation>>("expected");

    // Rows 3..0 of (100, 100) t 0, (105, 100) t 40, (300, 300) t 80, (302, 301) t 120.
    const QVector<GazeSample> four {
        { { 302, 301 }, 120 }, { { 300, 300 }, 80 }, { { 105, 100 }, 40 }, { { 100, 100 }, 0 }
    };
    // The jump from (300, 300) to (105, 100) closes the newest run, which lasts 120 - 80 = 40 ms.
    // The older pair is still open when the samples end, so it is dropped.
    QTest::newRow("open run at the end")
        << four << 3 << 30 << QVector<Fixation> { { { 302, 301 }, 1 } };
    QTest::newRow("too short") << four << 3 << 41 << QVector<Fixation> {};
    // A trail of 1 sees the first pair but not the jump that would close it, so even a required
    // length of 0 yields nothing.
    QTest::newRow("trail of one pair") << four << 1 << 0 << QVector<Fixation> {};

    // A run of three pairs, then a jump; a second run, then a jump.
    const QVector<GazeSample> two { { { 200, 200 }, 400 }, { { 201, 200 }, 360 },
                                    { { 202, 201 }, 320 }, { { 203, 200 }, 280 },
                                    { { 500, 500 }, 240 }, { { 502, 500 }, 200 },
                                    { { 20, 20 }, 160 } };
    // The newest run uses x = 200, 201 and 202, mean 201, and y = 200, 200 and 201, mean 200.33,
    // rounded to 200.
    QTest::newRow("two fixations, newest first")
        << two << 10 << 40 << QVector<Fixation> { { { 201, 200 }, 3 }, { { 500, 500 }, 1 } };
    // The second run lasts 240 - 200 = 40 ms, which satisfies a limit of 40 but not of 41.
    QTest::newRow("second run too short")
        << two << 10 << 41 << QVector<Fixation> { { { 201, 200 }, 3 } };

    // Halves go up: x sums 201 + 202 over 2 = 201.5 -> 202, y -0.5 -> 0.
    const QVector<GazeSample> halves {
        { { 201, 0 }, 80 }, { { 202, -1 }, 40 }, { { 203, -1 }, 0 }, { { 600, 600 }, -40 }
    };
    QTest::newRow("halves go up") << halves << 10 << 0 << QVector<Fixation> { { { 202, 0 }, 2 } };

    // (0, 0) is no gaze: the pairs touching it are skipped without ending the run.
    const QVector<GazeSample> gap { { { 50, 50 }, 200 }, { { 52, 50 }, 160 }, { { 0, 0 }, 120 },
                                    { { 53, 51 }, 80 },  { { 54, 50 }, 40 },  { { 400, 400 }, 0 } };
    // The remaining pairs give x = (50 + 53) / 2 = 51.5 and y = (50 + 51) / 2 = 50.5, rounded up
    // to 52 and 51.
    QTest::newRow("gap skipped") << gap << 10 << 80 << QVector<Fixation> { { { 52, 51 }, 2 } };

    // Stamps of a damaged table: their difference does not fit in 64 bits.
    const qint64 latest = std::numeric_limits<qint64>::max();
    const qint64 earliest = std::numeric_limits<qint64>::min();
    const QVector<GazeSample> farApart { { { 100, 100 }, latest },
                                         { { 101, 100 }, earliest },
                                         { { 600, 600 }, earliest } };
    // A wrapped difference would be -1 and the run would look too short; it must count as longer
    // than 1000.
    QTest::newRow("stamps far apart")
        << farApart << 10 << 1000 << QVector<Fixation> { { { 100, 100 }, 1 } };

    QTest::newRow("no samples") << QVector<GazeSample> {} << 10 << 0 << QVector<Fixation> {};
    QTest::newRow("negative trail") << four << -5 << 0 << QVector<Fixation> {};
}

void TestRenderers::fixations()
{
    QFETCH(QVector<GazeSample>, samples);
    QFETCH(int, trail);
    QFETCH(int, fixationLength);
    QFETCH(QVector<Fixation>, expected);

    const auto actual = FixationsRenderer::detectFixations(samples, trail, fixationLength);
    // QCOMPARE leaves the function on a mismatch, so the loop below can index both vectors by the
    // same i.
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual.at(i).centre, expected.at(i).centre);
        QCOMPARE(actual.at(i).count, expected.at(i).count);
    }
}

void TestRenderers::fixationPath()
{
    // Oldest first in the table: a run at (100, 100), a jump, a run at (300, 100), a jump.
    NumericTableCSV table;
    // Rendering walks from the last row back to the first. The first row is the jump that closes
    // the run at (100, 100), which would otherwise stay open and not be drawn. Both runs have two
    // pairs and last 80 ms, above the 50 set below.
    fillGaze(table,
             { { 700, 300 },
               { 100, 100 },
               { 101, 100 },
               { 100, 101 },
               { 300, 100 },
               { 301, 100 },
               { 300, 101 },
               { 600, 300 } });
    FixationsRenderer renderer(&table, 8);
    renderer.setFixationLength(50);
    QImage image = whiteImage(800, 400);
    renderer.render(&image, 7);
    // Fixation 0 (newest) near (300, 100), fixation 1 near (100, 100), count 2: the red path
    // joins them, fixation 1 gets circles of radius 33 and 5, fixation 0 none.
    const QColor path = image.pixelColor(200, 100);
    QVERIFY2(path.red() > 200 && path.green() < 60, qPrintable(path.name()));
    QVERIFY(QColor(image.pixel(100, 100 - 33)).red() < 60); // the circle around fixation 1
    QVERIFY(QColor(image.pixel(100 - 33, 100)).red() < 60);
    QCOMPARE(image.pixelColor(300, 100 - 33), QColor(Qt::white)); // none around fixation 0
    // This point is 20 pixels from the centre, between the circles of radius 5 and 33, so it shows
    // only the fill.
    QCOMPARE(image.pixelColor(100, 120), QColor(Qt::white)); // translucent white fill

    // One fixation only: no line, no circles.
    renderer.setFixationLength(1000);
    image = whiteImage(800, 400);
    // Either run lasts 80 ms, far below 1000, so there is nothing to join or circle.
    renderer.render(&image, 7);
    QVERIFY(allWhite(image));
}

// A viewer's fetch draws on a pool thread while the GUI thread moves the lengths.
void TestRenderers::lengthsSetWhileRendering()
{
    NumericTableCSV table;
    QVector<QPoint> points;
    for (int i = 0; i < 300; ++i)
        points << QPoint(100 + i % 50, 100 + (i / 50) * 3);
    // All 300 points lie within 50 by 16 pixels, and row 299 lets a trail reach back over nearly
    // the whole table, so each render has much to do while the lengths change.
    fillGaze(table, points);
    TrackRenderer track(&table, 300);
    FixationsRenderer fixations(&table, 300);
    ShadowMapRenderer shadow(&table, 300);
    // The lambda uses the table and the renderers by reference. The loop below runs until the
    // fetch has finished, so these locals outlive it. Each pass draws into its own image, which
    // leaves the renderers' lengths as the state that both threads touch.
    QFuture<void> fetch = QtConcurrent::run([&] {
        for (int frame = 0; frame < 200; ++frame) {
            QImage image = whiteImage(320, 240);
            track.render(&image, 299);
            fixations.render(&image, 299);
            shadow.render(&image, 299);
        }
    });
    for (int i = 0; !fetch.isFinished(); ++i) {
        // The track and shadow lengths pass through 0 as well, while the fixations' trail stays
        // between 1 and 300.
        track.setTrailLength(i % 300);
        shadow.setTrailLength((i * 7) % 300);
        fixations.setTrailLength(300 - i % 300);
        fixations.setFixationLength(i % 100);
    }
    fetch.waitForFinished();
    QCOMPARE(track.trailLength() >= 0, true);
}

void TestRenderers::gazeMarker()
{
    QProcess stub;
    stub.start(QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub"), QStringList());
    QVERIFY(stub.waitForStarted(10000));
    QVERIFY(stub.waitForReadyRead(10000));
    // The stub announces its port on its first output line. Trimming removes the line end, and
    // mid(5) below skips the five characters of the prefix.
    const QByteArray line = stub.readLine().trimmed();
    QVERIFY(line.startsWith("PORT "));

    auto tracker = std::make_unique<ETWrapper>();
    tracker->setBaseUrl(QUrl("http://127.0.0.1:" + line.mid(5)));
    EyeTrackerRenderer renderer(tracker.get());
    QCOMPARE(renderer.gazePoint(), QPoint(0, 0));
    QSignalSpy samples(tracker.get(), &ETWrapper::lastSampleRecieved);
    // wait() runs the event loop, which the renderer's timer needs in order to fire.
    QVERIFY(samples.wait(5000)); // the renderer's own 250 ms poll
    QCOMPARE(renderer.gazePoint(), QPoint(960, 540));

    QImage image = whiteImage(1920, 1080);
    renderer.render(&image);
    // The three probes at distances 0, 18 and 30 show a black dot, a white gap and a black ring
    // around the gaze point.
    QCOMPARE(image.pixelColor(960, 540), QColor(Qt::black));
    QCOMPARE(image.pixelColor(960 + 18, 540), QColor(Qt::white));
    QCOMPARE(image.pixelColor(960 + 30, 540), QColor(Qt::black));
    renderer.render(nullptr);

    // The tracker may go first; the renderer's timer keeps ticking harmlessly.
    tracker.reset();
    // The spy is created after the tracker is gone, so the tick it waits for must be one that
    // finds no tracker.
    QSignalSpy ticks(renderer.findChild<QTimer *>(), &QTimer::timeout);
    QVERIFY(ticks.wait(2000));
    // The stub does not end by itself here, so it is stopped and waited for before its QProcess is
    // destroyed.
    stub.kill();
    stub.waitForFinished();
}

QTEST_MAIN(TestRenderers)
#include "tst_renderers.moc"
