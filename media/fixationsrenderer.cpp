/*
 * Turns the gaze rows up to the drawn row into fixations and paints them over the picture as a
 * path with circles. render collects samples newest first, detectFixations folds neighbouring
 * pairs into runs and averages them, and circleRadius sizes what comes out. render keeps nothing
 * of its own between calls, so each row is worked out afresh from the table.
 */
#include "fixationsrenderer.h"

#include "overlaystyle.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// The run being built. count is the number of close pairs, not of samples: three close samples in
// a row give count 2, and the sums hold the newer point of each pair.
struct Run
{
    qint32 duration = 0;
    int count = 0;
    qint64 sumX = 0;
    qint64 sumY = 0;
};

qint32 saturated(qint64 value)
{
    return qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), value,
                                 std::numeric_limits<qint32>::max()));
}

// The time from older to newer, limited like a run's duration: the stamps of a damaged
// table may lie too far apart for their difference to fit in 64 bits.
qint32 elapsed(qint64 newer, qint64 older)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(newer, older, &difference))
        return newer > older ? std::numeric_limits<qint32>::max()
                             : std::numeric_limits<qint32>::min();
    return saturated(difference);
}

// Halves go up.
int roundedMean(qint64 sum, int count)
{
    // floor matters for negative means: -7 over 4 is -1.75, plus 0.5 is -1.25, which floors to -2
    // where a cast would give -1. count must not be 0.
    return int(std::floor(double(sum) / count + 0.5));
}

} // namespace

FixationsRenderer::FixationsRenderer(NumericTableCSV *table, int frameCount, QObject *parent)
    : SlidingRenderer(frameCount, table, parent)
{ }

QVector<FixationsRenderer::Fixation>
FixationsRenderer::detectFixations(const QVector<GazeSample> &samples, int trailLength,
                                   int fixationLength)
{
    QVector<Fixation> fixations;
    Run run;
    for (int k = 0; k < trailLength && k + 1 < samples.size(); ++k) {
        const GazeSample &newer = samples.at(k);
        const GazeSample &older = samples.at(k + 1);
        // A pair without gaze is skipped, not treated as a break: it adds no time and the run goes
        // on after it.
        if (newer.point.isNull() || older.point.isNull())
            continue;
        const qint64 dx = qint64(newer.point.x()) - older.point.x();
        const qint64 dy = qint64(newer.point.y()) - older.point.y();
        // Squared distances avoid a root; the limit of 10 pixels is inclusive, so a step of (6, 8)
        // gives 36 + 64 = 100 and still joins.
        if (dx * dx + dy * dy <= 100) {
            run.duration = saturated(qint64(run.duration) + elapsed(newer.time, older.time));
            ++run.count;
            run.sumX += newer.point.x();
            run.sumY += newer.point.y();
            continue;
        }
        // The count test keeps roundedMean from dividing by 0 when fixationLength is 0 and two far
        // steps follow each other.
        if (run.count >= 1 && run.duration >= fixationLength) {
            fixations.append(
                { QPoint(roundedMean(run.sumX, run.count), roundedMean(run.sumY, run.count)),
                  run.count });
        }
        run = Run();
    }
    return fixations;
}

int FixationsRenderer::circleRadius(int count)
{
    // A count of 20 gives 60; the cap of 320 takes effect from a count of 194.
    return qMin(int(count * 1.5 + 30), 320);
}

void FixationsRenderer::render(QImage *image, int row)
{
    if (!image || image->isNull() || !table() || row < 1)
        return;
    const int trail = trailLength();
    QVector<GazeSample> samples;
    // trail pairs need trail + 1 rows, hence the inclusive lower bound.
    for (int r = row; r >= 0 && r >= row - trail; --r) {
        const double time = value(QStringLiteral("Timestamp"), r);
        // The bound lies inside the 64-bit range, so the conversion from double stays defined.
        samples.append({ point(QStringLiteral("X_px"), QStringLiteral("Y_px"), r),
                         std::isfinite(time) ? qint64(qBound(-9.0e18, time, 9.0e18)) : 0 });
    }
    const QVector<Fixation> fixations = detectFixations(samples, trail, fixationLength());
    if (fixations.size() < 2)
        return;

    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 136));
    const QPen pathPen = overlayPen(QColor(255, 0, 0, 255), 5);
    const QPen circlePen = overlayPen(QColor(0, 0, 0, 255), 5);
    // Fixation 0 only starts the path; circles begin with fixation 1.
    for (int i = 1; i < fixations.size(); ++i) {
        const Fixation &fixation = fixations.at(i);
        painter.setPen(pathPen);
        painter.drawLine(fixations.at(i - 1).centre, fixation.centre);
        painter.setPen(circlePen);
        const int radius = circleRadius(fixation.count);
        painter.drawEllipse(fixation.centre, radius, radius);
        painter.drawEllipse(fixation.centre, 5, 5);
    }
}
