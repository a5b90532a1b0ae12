/*
 * Picks the frames of a video whose head angles and AU values are closest to zero, working from
 * its results table. findBestNeutralFrames() turns each row with a nonzero success value into a
 * candidate, scoreNeutralFrames() filters and scores the candidates, and the groups are then
 * walked from the highest key down until ten different frames are taken. Face rectangles are
 * looked up only for frames that are taken. The helpers give short columns, NaN and huge cells a
 * defined value before they reach the scores.
 */
#include "neutralframesearch.h"

#include "facedetectioncsv.h"
#include "faceprocessor.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// Degrees, used for all three axes; an angle of exactly 20 no longer qualifies.
constexpr double angleLimit = 20.0;
// An AU value of 15 adds nothing to the score, 16 drops the whole frame.
constexpr int auLimit = 15;
constexpr int maxResults = 10;
constexpr double degreesPerRadian = 57.29577951308232;

// Integer part of a table value; NaN reads as 0 and out-of-range values are clamped,
// since converting them is undefined.
int integerPart(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest int is exact as a double, so a clamped value still fits the cast: 1e12 becomes
    // 2147483647, while 3.9 gives 3 and -3.9 gives -3.
    const double limit = double(std::numeric_limits<int>::max());
    return int(std::trunc(qBound(-limit, value, limit)));
}

// A row past the end of a column reads as 0.0, so columns may be shorter than the table; row must
// not be negative.
double at(const QList<double> &column, int row)
{
    return row < column.size() ? column.at(row) : 0.0;
}

// Falls from 100 at angle 0 to 0 at the limit: with limit 20, angle 4 gives exp(-1) * 100 = 36 and
// angle 10 gives exp(-2.5) * 100 = 8.
int axisScore(double angle, double limit)
{
    return int(std::exp(-5.0 * angle / limit) * 100.0);
}

// max - min, limited to int: the cells of a damaged table may span more than int holds.
int extent(int min, int max)
{
    return int(qMin<qint64>(qint64(max) - min, std::numeric_limits<int>::max()));
}

// The bounds of the 68 drawn landmarks of a row.
QRect faceRectangle(const NumericTableCSV &table, int row)
{
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    int maxX = std::numeric_limits<int>::min();
    int maxY = std::numeric_limits<int>::min();
    for (int i = 0; i < 68; ++i) {
        const int x = integerPart(table.doubleValueAt(QStringLiteral("x%1").arg(i), row));
        const int y = integerPart(table.doubleValueAt(QStringLiteral("y%1").arg(i), row));
        minX = qMin(minX, x);
        minY = qMin(minY, y);
        maxX = qMax(maxX, x);
        maxY = qMax(maxY, y);
    }
    return QRect(minX, minY, extent(minX, maxX), extent(minY, maxY));
}

} // namespace

QMap<int, QList<NeutralFrameCandidate>>
scoreNeutralFrames(const QList<NeutralFrameCandidate> &candidates, double limitX, double limitY,
                   double limitZ)
{
    QMap<int, QList<NeutralFrameCandidate>> scored;
    for (NeutralFrameCandidate c : candidates) {
        // The negated test also drops a NaN angle, for which each comparison is false.
        if (!(c.absX < limitX && c.absY < limitY && c.absZ < limitZ))
            continue;
        c.xScore = axisScore(c.absX, limitX);
        c.yScore = axisScore(c.absY, limitY);
        c.zScore = axisScore(c.absZ, limitZ);
        c.axisScore = c.xScore + c.yScore + c.zScore;
        bool dropped = false;
        int auScore = 0;
        for (int v : qAsConst(c.auValues)) {
            if (v > auLimit) {
                dropped = true;
                break;
            }
            // A negative value (a damaged table) counts as quiet, not as a huge score.
            if (v < auLimit)
                auScore += int(std::exp(-5.0 * qMax(0, v) / auLimit) * 100.0);
        }
        // A candidate without AU values ends here as well, so a table with no AU columns yields no
        // result.
        if (dropped || auScore == 0)
            continue;
        c.auScore = auScore;
        // Angles 4, 0 and 0 with limit 20 give 36 + 100 + 100 = 236, AU values 0 and 3 give 100 +
        // 36 = 136, and the key is 136 + 10 * 236 = 2496.
        scored[c.auScore + 10 * c.axisScore].append(c);
    }
    return scored;
}

QMap<int, NeutralFrameCandidate> findBestNeutralFrames(const QString &videoPath)
{
    QMap<int, NeutralFrameCandidate> result;
    if (!QFileInfo::exists(videoPath))
        return result;
    const QString tablePath = videoPath + QStringLiteral(".sorvex.csv");
    qDebug() << "Neutral frames from" << tablePath;
    if (!QFileInfo::exists(tablePath))
        return result;

    FaceDetectionCSV table(tablePath);
    const QList<double> success = table.doubleValuesAt(QStringLiteral("success"), 0, -1);
    const QList<double> rx = table.doubleValuesAt(QStringLiteral("pose_Rx"), 0, -1);
    const QList<double> ry = table.doubleValuesAt(QStringLiteral("pose_Ry"), 0, -1);
    const QList<double> rz = table.doubleValuesAt(QStringLiteral("pose_Rz"), 0, -1);
    const QList<double> frames = table.doubleValuesAt(QStringLiteral("frame"), 0, -1);
    QList<QList<double>> auColumns;
    const QStringList auNames = FaceProcessor::AUNames().keys();
    for (const QString &au : auNames) {
        // A table without the column has no value for that AU rather than zeros.
        const QString column = au + QStringLiteral("_n");
        if (table.columnIndex(column) >= 0)
            auColumns.append(table.doubleValuesAt(column, 0, -1));
    }
    const int rows = table.count();
    qDebug() << "FRAMES" << rows;

    QList<NeutralFrameCandidate> candidates;
    for (int i = 0; i < rows; ++i) {
        if (at(success, i) == 0.0)
            continue;
        NeutralFrameCandidate c;
        // The table holds radians: 0.1 becomes 5.73 degrees, which scores 23 against the limit of
        // 20.
        c.absX = std::abs(at(rx, i) * degreesPerRadian);
        c.absY = std::abs(at(ry, i) * degreesPerRadian);
        c.absZ = std::abs(at(rz, i) * degreesPerRadian);
        c.frame = integerPart(at(frames, i));
        for (const QList<double> &column : qAsConst(auColumns))
            c.auValues.append(integerPart(at(column, i)));
        candidates.append(c);
    }

    const auto scored = scoreNeutralFrames(candidates, angleLimit, angleLimit, angleLimit);
    qDebug() << "Best frames for x, y, z" << angleLimit << angleLimit << angleLimit;
    // QMap sorts its keys upwards, so walking backwards meets the best scores first, and a
    // repeated frame number keeps its best-scored entry.
    for (auto key = scored.constEnd(); key != scored.constBegin();) {
        --key;
        for (NeutralFrameCandidate c : key.value()) {
            qDebug() << c.axisScore << c.frame << c.absX << c.absY << c.absZ << "au" << c.auScore
                     << c.auValues;
            if (result.contains(c.frame) || result.size() >= maxResults)
                continue;
            if (c.frame >= 0 && c.frame < rows)
                c.face = faceRectangle(table, c.frame);
            qDebug() << "BEST ONE" << c.frame << c.absX << c.absY << c.absZ << c.auScore;
            // Keyed by frame, the result is in frame order; the ranking survives only in the score
            // fields.
            result.insert(c.frame, c);
        }
    }
    return result;
}
