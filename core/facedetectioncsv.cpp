/*
 * Converts between a FaceDetection record and one row of the results table. setDetection() spreads
 * a record over the columns and detectionAt() gathers it again, so the two must agree on the order
 * and meaning of the cells. Both take the names of the measure, emotion and landmark columns from
 * one set built on first use, which also feeds the standard list of headers(). AU cells are the
 * exception: their positions are computed from that standard list instead of being looked up by
 * name.
 */
#include "facedetectioncsv.h"

#include "kxmath.h"

#include "emotionvocabulary.h"
#include "faceprocessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Positions among the fixed columns of the standard list. The 14 measures of a found face
// (gaze vectors and angles, head translation and rotation) run from gaze_left_x to pose_Rz.
enum FixedColumn {
    // Zero-based, so "frame" is 0, "face_id" 1, "timestamp" 2, "confidence" 3 and "success" 4.
    // Inserting a name into the fixed list shifts these numbers.
    successColumn = 4,
    firstMeasureColumn = 5,
    lastMeasureColumn = 18,
};
// 18 - 5 + 1 = 14: two gaze vectors of 3, the gaze angle of 2, head translation of 3 and rotation
// of 3.
constexpr int measureCount = lastMeasureColumn - firstMeasureColumn + 1;
static_assert(lastMeasureColumn + 1 == FaceDetectionCSV::fixedColumnCount);

// The three columns of one AU, in this order.
enum AuColumn { auIntensity = 0, auPresence, auNormed, columnsPerAu };

struct Columns
{
    QStringList fixed;
    QStringList emotions;
    QStringList landmarkX;
    QStringList landmarkY;
};

const Columns &columns()
{
    // Built on the first call, not at start-up: emotionKeys is a global of another unit and might
    // still hold empty strings while this unit's own globals are initialised.
    static const Columns names = [] {
        Columns c;
        c.fixed = QStringList { "frame",        "face_id",      "timestamp",    "confidence",
                                "success",      "gaze_left_x",  "gaze_left_y",  "gaze_left_z",
                                "gaze_right_x", "gaze_right_y", "gaze_right_z", "gaze_angle_x",
                                "gaze_angle_y", "pose_Tx",      "pose_Ty",      "pose_Tz",
                                "pose_Rx",      "pose_Ry",      "pose_Rz" };
        c.emotions = QStringList(emotionKeys.begin(), emotionKeys.end());
        for (int i = 0; i < FaceDetectionCSV::landmarkCount; ++i) {
            c.landmarkX << QStringLiteral("x%1").arg(i);
            c.landmarkY << QStringLiteral("y%1").arg(i);
        }
        return c;
    }();
    return names;
}

int auCount()
{
    // The count is taken once and kept, as is the start of the AU block, so the AU map must be
    // complete before the first call.
    static const int count = FaceProcessor::AUNames().size();
    return count;
}

// Position of the first AU column in the standard list, whatever table is at hand.
int auBlockStart()
{
    // With 19 fixed columns in front, this gives 19. firstKey() needs at least one entry in the AU
    // map.
    static const int start = [] {
        const QString first = FaceProcessor::AUNames().firstKey() + QStringLiteral("_r");
        return FaceDetectionCSV::headers().indexOf(first);
    }();
    return start;
}

// Each AU takes three neighbouring cells, so the presence of the AU with index 2 is at 19 + 3 * 2
// + 1 = 26. The index is the place of the AU among the sorted keys of AUNames().
int auColumn(int au, AuColumn which)
{
    return auBlockStart() + columnsPerAu * au + which;
}

} // namespace

FaceDetectionCSV::FaceDetectionCSV(const QString &path, QObject *parent)
    : NumericTableCSV(parent), m_path(path)
{
    // The unqualified headers() is the static list of this class, which hides the base's function
    // of the same name.
    if (!load(m_path))
        setHeaders(headers());
}

QStringList FaceDetectionCSV::headers()
{
    static const QStringList standard = [] {
        const Columns &c = columns();
        QStringList list = c.fixed;
        const QStringList aus = FaceProcessor::AUNames().keys(); // key order
        // The suffix order must stay that of AuColumn, because auColumn() computes positions from
        // it.
        for (const QString &au : aus)
            list << au + QStringLiteral("_r") << au + QStringLiteral("_c")
                 << au + QStringLiteral("_n");
        list << c.emotions;
        for (int i = 0; i < landmarkCount; ++i)
            list << c.landmarkX.at(i) << c.landmarkY.at(i);
        return list;
    }();
    return standard;
}

void FaceDetectionCSV::setDetection(const FaceDetection &d, bool save)
{
    const Columns &c = columns();
    const int row = d.frame;
    setValue(row, QStringLiteral("frame"), d.frame);
    setValue(row, QStringLiteral("face_id"), d.faceId);
    setValue(row, QStringLiteral("timestamp"), qlonglong(d.timestamp));
    setValue(row, QStringLiteral("confidence"), d.confidence);

    if (d.success) {
        // The order here must follow the fixed names from gaze_left_x on: values[8], the x of the
        // head translation, goes to column 5 + 8 = 13, pose_Tx.
        const float values[] = {
            d.gazeLeft.x(),        d.gazeLeft.y(),        d.gazeLeft.z(),        d.gazeRight.x(),
            d.gazeRight.y(),       d.gazeRight.z(),       d.gazeAngle.x(),       d.gazeAngle.y(),
            d.headTranslation.x(), d.headTranslation.y(), d.headTranslation.z(), d.headRotation.x(),
            d.headRotation.y(),    d.headRotation.z()
        };
        static_assert(std::size(values) == measureCount);
        for (int i = 0; i < measureCount; ++i)
            setValue(row, c.fixed.at(firstMeasureColumn + i), values[i]);

        const int emotions = std::min(int(c.emotions.size()), int(d.emotions.size()));
        for (int i = 0; i < emotions; ++i)
            setValue(row, c.emotions.at(i), d.emotions.at(i));

        // AUs beyond the standard block would land in the emotion columns.
        const int aus = std::min(auCount(), int(d.auIntensities.size()));
        for (int i = 0; i < aus; ++i) {
            setValue(row, auColumn(i, auIntensity), d.auIntensities.at(i));
            // value(i) gives a default beyond the end of a list, so missing presences and normed
            // values are written as 0.
            setValue(row, auColumn(i, auPresence), d.auPresences.value(i) ? 1 : 0);
            setValue(row, auColumn(i, auNormed), d.auNormed.value(i));
        }

        const int points = std::min(int(landmarkCount), int(d.landmarks.size()));
        for (int i = 0; i < points; ++i) {
            setValue(row, c.landmarkX.at(i), d.landmarks.at(i).x());
            setValue(row, c.landmarkY.at(i), d.landmarks.at(i).y());
        }
    }

    // Written last: a reader that sees success sees the rest of the row.
    setValue(row, c.fixed.at(successColumn), d.success ? 1 : 0);

    if (save)
        saveAppendingRows(m_path);
}

FaceDetection FaceDetectionCSV::detectionAt(int row) const
{
    const Columns &c = columns();
    auto cell = [this, row](const QString &column) {
        return doubleValueAt(column, row);
    };
    FaceDetection d;
    d.frame = KXMath::integerPart<int>(cell(QStringLiteral("frame")));
    d.faceId = KXMath::integerPart<int>(cell(QStringLiteral("face_id")));
    d.timestamp = KXMath::integerPart<qint64>(cell(QStringLiteral("timestamp")));
    d.confidence = cell(QStringLiteral("confidence"));
    d.success = cell(c.fixed.at(successColumn)) == 1.0;
    if (!d.success)
        return d;

    // Same order as the array in setDetection(). A change to one needs the same change to the
    // other, as only the count is checked at compile time.
    float values[measureCount];
    for (int i = 0; i < measureCount; ++i)
        values[i] = float(cell(c.fixed.at(firstMeasureColumn + i)));
    d.gazeLeft = QVector3D(values[0], values[1], values[2]);
    d.gazeRight = QVector3D(values[3], values[4], values[5]);
    d.gazeAngle = QVector2D(values[6], values[7]);
    d.headTranslation = QVector3D(values[8], values[9], values[10]);
    d.headRotation = QVector3D(values[11], values[12], values[13]);

    // One value for each key, so a record read back has six emotions even if fewer were written.
    for (const QString &emotion : c.emotions)
        d.emotions.append(KXMath::integerPart<int>(cell(emotion)));

    const int aus = auCount();
    d.auIntensities.reserve(aus);
    d.auPresences.reserve(aus);
    d.auNormed.reserve(aus);
    for (int i = 0; i < aus; ++i) {
        d.auIntensities.append(float(doubleValueAt(auColumn(i, auIntensity), row)));
        d.auPresences.append(doubleValueAt(auColumn(i, auPresence), row) == 1.0);
        d.auNormed.append(KXMath::integerPart<int>(doubleValueAt(auColumn(i, auNormed), row)));
    }

    d.landmarks.reserve(landmarkCount);
    for (int i = 0; i < landmarkCount; ++i)
        d.landmarks.append(QPoint(KXMath::integerPart<int>(cell(c.landmarkX.at(i))),
                                  KXMath::integerPart<int>(cell(c.landmarkY.at(i)))));
    return d;
}
