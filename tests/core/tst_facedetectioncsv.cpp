/*
 * Checks that a FaceDetection written to the CSV table comes back unchanged, and that the file on
 * disk stays complete through appends, whole saves, failures and damaged input. Records come from
 * record() and noFace(), go through setDetection(), whose second argument asks for a save, and are
 * read back by detectionAt() from the same table or from a second one loaded from the file. The
 * row index is the frame number throughout. The slots run in declared order and share one
 * temporary folder, so the first slot must stay first and file names must not clash.
 */
#include "facedetectioncsv.h"
#include "faceprocessor.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// The column list written out independently of the class.
QStringList standardList()
{
    // These 19 columns fix the offsets of all that follow: AU triples start at 19, the emotions at
    // 73, and the landmark pairs at 79, so xN is column 79 + 2N. "success" is column 4, which
    // successCell() relies on.
    QStringList list = { "frame",        "face_id",      "timestamp",    "confidence",
                         "success",      "gaze_left_x",  "gaze_left_y",  "gaze_left_z",
                         "gaze_right_x", "gaze_right_y", "gaze_right_z", "gaze_angle_x",
                         "gaze_angle_y", "pose_Tx",      "pose_Ty",      "pose_Tz",
                         "pose_Rx",      "pose_Ry",      "pose_Rz" };
    // Each unit adds three neighbouring columns. AU45 is the last of 18, so its _n column is 19 +
    // 17 * 3 + 2 = 72.
    for (const char *au :
         { "AU01", "AU02", "AU04", "AU05", "AU06", "AU07", "AU09", "AU10", "AU12", "AU14", "AU15",
           "AU17", "AU20", "AU23", "AU25", "AU26", "AU28", "AU45" })
        list << QString(au) + "_r" << QString(au) + "_c" << QString(au) + "_n";
    list << "anger"
         << "disgust"
         << "fear"
         << "happy"
         << "sadness"
         << "surprise";
    for (int i = 0; i < 70; ++i)
        list << QStringLiteral("x%1").arg(i) << QStringLiteral("y%1").arg(i);
    return list;
}

// A record whose every field differs from the others, derived from its frame number.
FaceDetection record(int frame, int points = 70)
{
    FaceDetection d;
    d.frame = frame;
    // The offset puts the timestamp beyond 32 bits, so a narrowing anywhere on the way to the file
    // or back changes the value.
    d.timestamp = 40LL * frame + 5000000000LL;
    d.success = true;
    d.confidence = 0.875;
    d.faceId = 3 + frame;
    d.gazeLeft = QVector3D(0.1f, -0.2f, -0.97f);
    d.gazeRight = QVector3D(0.15f, -0.25f, -0.95f);
    d.gazeAngle = QVector2D(0.125f, -0.3f);
    d.headTranslation = QVector3D(12.5f, -30.25f, 600.f + frame);
    d.headRotation = QVector3D(0.05f, -0.1f, 0.2f);
    for (int i = 0; i < FaceProcessor::auCount; ++i) {
        d.auIntensities << 0.25f * i + 0.1f;
        // Presence alternates, starting with true for AU01, so a shift by one column would show.
        d.auPresences << (i % 2 == 0);
        d.auNormed << 5 * i + frame % 3;
    }
    d.emotions = { 10, 20, 30, 40, 50, 60 + frame % 7 };
    // Fewer than 70 points leaves landmark columns without a value, and more than 70 exceeds the
    // columns there are. Point i of frame f is (100 + i + f, 200 + 2i).
    for (int i = 0; i < points; ++i)
        d.landmarks << QPoint(100 + i + frame, 200 + 2 * i);
    return d;
}

FaceDetection noFace(int frame)
{
    // Only the fields of the first columns are set. The success flag and the remaining fields keep
    // their defaults, which is also what such a row must read back as.
    FaceDetection d;
    d.frame = frame;
    d.timestamp = 9999;
    d.confidence = 0.01;
    d.faceId = 42;
    return d;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed check marks the test as failed but returns from this helper only, so the calling
    // test still runs on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

ino_t inode(const QString &path)
{
    struct stat info = {};
    // The inode number tells an append from a replacement: appending keeps it, while putting a new
    // file in the old one's place changes it. 0 stands for a failed stat.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

void compareRecords(const FaceDetection &actual, const FaceDetection &expected)
{
    QCOMPARE(actual.frame, expected.frame);
    QCOMPARE(actual.timestamp, expected.timestamp);
    QCOMPARE(actual.success, expected.success);
    QCOMPARE(actual.confidence, expected.confidence);
    QCOMPARE(actual.faceId, expected.faceId);
    QCOMPARE(actual.gazeLeft, expected.gazeLeft);
    QCOMPARE(actual.gazeRight, expected.gazeRight);
    QCOMPARE(actual.gazeAngle, expected.gazeAngle);
    QCOMPARE(actual.headTranslation, expected.headTranslation);
    QCOMPARE(actual.headRotation, expected.headRotation);
    QCOMPARE(actual.auIntensities, expected.auIntensities);
    QCOMPARE(actual.auPresences, expected.auPresences);
    QCOMPARE(actual.auNormed, expected.auNormed);
    QCOMPARE(actual.emotions, expected.emotions);
    // Comparison stops at the first differing field, so one report may hide later differences.
    QCOMPARE(actual.landmarks, expected.landmarks);
}

} // namespace

class TestFaceDetectionCSV final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void auColumnsBeforeAnyNewTable();
    void standardColumns();
    void roundTrip();
    void rowsByFrame();
    void recordWithoutFaceKeepsOlderCells();
    void shortLandmarkListReadsSeventyPoints();
    void successCell_data();
    void successCell();
    void rowByRowSavesEqualOneWholeSave();
    void saveRecoversFromChangesOnDisk();
    void failedSaveIsRepeatedLater();
    void badTables_data();
    void badTables();
    void storedRowsSurvive_data();
    void storedRowsSurvive();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestFaceDetectionCSV::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

// The first thing this process does is to load an existing table, so no standard list has
// been built yet; the AU cells must still come from and go to the AU block.
void TestFaceDetectionCSV::auColumnsBeforeAnyNewTable()
{
    const QStringList names = standardList();
    QList<QByteArray> cells;
    for (const QString &name : names) {
        const int column = cells.size();
        QByteArray value = "0";
        // "success" needs exactly 1, since otherwise the AU cells would not be read at all. The
        // other leading cells hold their own column index, so a cell taken from the wrong place
        // gives a telling number.
        if (name == "success")
            value = "1";
        else if (name.startsWith("AU"))
            value = QByteArray::number(100 + column);
        else if (column < 19)
            value = QByteArray::number(column);
        cells << value;
    }
    const QString path = file("existing.csv");
    write(path, names.join(',').toUtf8() + "\n" + cells.join(',') + "\n");

    FaceDetectionCSV table(path);
    QCOMPARE(table.count(), 1);
    const FaceDetection d = table.detectionAt(0);
    QVERIFY(d.success);
    QCOMPARE(d.frame, 0);
    QCOMPARE(d.faceId, 1);
    QCOMPARE(d.auIntensities.size(), 18);
    QCOMPARE(d.auIntensities.first(), 119.f); // "AU01_r" is column 19
    QCOMPARE(d.auNormed.last(), 100 + 72); // "AU45_n" is column 72

    FaceDetection r = record(1);
    table.setDetection(r, false);
    // The record holds the float 0.1f, whose exact value differs from the double 0.1 by more than
    // the comparison allows. The match shows that the cell holds the short text form.
    QCOMPARE(table.doubleValueAt("AU01_r", 1), 0.1);
    QCOMPARE(table.doubleValueAt("AU45_n", 1), double(r.auNormed.last()));
    QCOMPARE(table.doubleValueAt("frame", 1), 1.0);
    QCOMPARE(table.doubleValueAt("face_id", 1), 4.0);
    // The qualified call asks for the columns of this one table. The plain name would find the
    // static standard list of the derived class, which hides it.
    QCOMPARE(table.NumericTableCSV::headers(), names);
}

void TestFaceDetectionCSV::standardColumns()
{
    const QStringList expected = standardList();
    // The sum is 219: the leading columns, three for each of 18 units, six emotions, and an x and
    // a y for each of 70 points.
    QCOMPARE(expected.size(), 19 + 3 * 18 + 6 + 140);
    QCOMPARE(FaceDetectionCSV::headers(), expected);
    QCOMPARE(FaceDetectionCSV::headers(), expected); // from the cache

    FaceDetectionCSV table(file("missing/none.sorvex.csv"));
    QCOMPARE(table.count(), 0);
    QCOMPARE(table.NumericTableCSV::headers(), expected);
    QCOMPARE(table.path(), file("missing/none.sorvex.csv"));
    QVERIFY(!QFile::exists(table.path())); // constructing saves nothing
}

void TestFaceDetectionCSV::roundTrip()
{
    const QString path = file("round.csv");
    FaceDetection r = record(0);
    {
        // The inner scope ends the writing table before the file is read, so the second half of
        // the test depends on the file alone.
        FaceDetectionCSV table(path);
        table.setDetection(r, true);
        QCOMPARE(table.count(), 1);
        compareRecords(table.detectionAt(0), r);
        // Each eye's vector in its own columns.
        QCOMPARE(table.doubleValueAt("gaze_right_x", 0), 0.15);
        QCOMPARE(table.doubleValueAt("gaze_left_x", 0), 0.1);
        // AU02 has index 1 and is absent, and AU04 has index 2 and is present. The flags are
        // stored as 0 and 1.
        QCOMPARE(table.doubleValueAt("AU02_c", 0), 0.0);
        QCOMPARE(table.doubleValueAt("AU04_c", 0), 1.0);
    }
    const QByteArray text = readAll(path);
    // Floats are stored in their short form, integers without a point.
    QVERIFY(text.contains(",0.15,-0.25,-0.95,"));
    QVERIFY(text.startsWith(standardList().join(',').toUtf8() + "\n0,3,5000000000,0.875,1,"));
    FaceDetectionCSV loaded(path);
    compareRecords(loaded.detectionAt(0), r);
}

void TestFaceDetectionCSV::rowsByFrame()
{
    FaceDetectionCSV table(file("rows.csv"));
    for (int frame = 0; frame < 3; ++frame)
        table.setDetection(record(frame), false);
    QCOMPARE(table.count(), 3);
    FaceDetection second = record(1);
    second.emotions = { 1, 2, 3, 4, 5, 6 };
    second.faceId = 77;
    // Frame 1 already has a row, so this overwrites it: the count stays at 3 and row 2 is
    // untouched.
    table.setDetection(second, false);
    QCOMPARE(table.count(), 3);
    compareRecords(table.detectionAt(1), second);
    compareRecords(table.detectionAt(2), record(2));
    // A row never written reads as a default record.
    const FaceDetection beyond = table.detectionAt(10);
    QVERIFY(!beyond.success);
    QCOMPARE(beyond.frame, 0);
    QVERIFY(beyond.landmarks.isEmpty());
}

void TestFaceDetectionCSV::recordWithoutFaceKeepsOlderCells()
{
    FaceDetectionCSV table(file("noface.csv"));
    table.setDetection(record(0), false);
    const QByteArray before = table.rowText(0);
    table.setDetection(noFace(0), false);

    QCOMPARE(table.doubleValueAt("success", 0), 0.0);
    QCOMPARE(table.doubleValueAt("timestamp", 0), 9999.0);
    QCOMPARE(table.doubleValueAt("face_id", 0), 42.0);
    QCOMPARE(table.doubleValueAt("confidence", 0), 0.01);
    // Everything after "success" is what the face left behind.
    const QList<QByteArray> oldCells = before.split(',');
    const QList<QByteArray> newCells = table.rowText(0).split(',');
    // The five leading cells are rewritten and everything from index 5 on must be byte for byte as
    // before.
    QCOMPARE(newCells.mid(5), oldCells.mid(5));
    QCOMPARE(table.doubleValueAt("x3", 0), 103.0);

    const FaceDetection read = table.detectionAt(0);
    FaceDetection expected = noFace(0);
    // The old landmarks are still in the row, yet reading returns none, because a success cell
    // that is not 1 hides all face data. Code that reads cells directly, as doubleValueAt() does,
    // still sees them.
    compareRecords(read, expected);
}

void TestFaceDetectionCSV::shortLandmarkListReadsSeventyPoints()
{
    FaceDetectionCSV table(file("points.csv"));
    table.setDetection(record(0, 68), false);
    FaceDetection d = table.detectionAt(0);
    QCOMPARE(d.landmarks.size(), 70);
    // Point 67 is the last one written: 100 + 67 = 167 and 200 + 2 * 67 = 334. The two points
    // after it have no value and read as zero.
    QCOMPARE(d.landmarks.at(67), QPoint(167, 334));
    QCOMPARE(d.landmarks.at(68), QPoint(0, 0));
    QCOMPARE(d.landmarks.at(69), QPoint(0, 0));

    // Over a full record, the two unwritten points keep the older values.
    table.setDetection(record(1, 70), false);
    FaceDetection shorter = record(1, 68);
    shorter.landmarks[0] = QPoint(-5, -6);
    table.setDetection(shorter, false);
    d = table.detectionAt(1);
    QCOMPARE(d.landmarks.size(), 70);
    QCOMPARE(d.landmarks.at(0), QPoint(-5, -6));
    // (170, 338) is point 69 of the earlier full record of frame 1: 100 + 69 + 1 and 200 + 138. A
    // short list overwrites only as many points as it has.
    QCOMPARE(d.landmarks.at(69), QPoint(170, 338));

    // Points past 69 have no columns and add none.
    table.setDetection(record(2, 75), false);
    QCOMPARE(table.columnCount(), standardList().size());
}

void TestFaceDetectionCSV::successCell_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<bool>("success");
    QTest::newRow("one") << QByteArray("1") << true;
    QTest::newRow("one point zero") << QByteArray("1.0") << true;
    // The cell counts as true only when its number equals 1. It is neither rounded nor tested for
    // being nonzero, so 0.999 and 2 are both false.
    QTest::newRow("0.999") << QByteArray("0.999") << false;
    QTest::newRow("1.0001") << QByteArray("1.0001") << false;
    QTest::newRow("two") << QByteArray("2") << false;
    QTest::newRow("text") << QByteArray("yes") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestFaceDetectionCSV::successCell()
{
    QFETCH(QByteArray, cell);
    QFETCH(bool, success);
    FaceDetectionCSV source(file("success-source.csv"));
    source.setDetection(record(0), false);
    QList<QByteArray> cells = source.rowText(0).split(',');
    // Index 4 is the "success" column. The rest of the row stays valid, so differences in the
    // result come from this cell alone.
    cells[4] = cell;
    const QString path = file("success.csv");
    write(path, source.headerText() + "\n" + cells.join(',') + "\n");

    FaceDetectionCSV table(path);
    const FaceDetection d = table.detectionAt(0);
    QCOMPARE(d.success, success);
    QCOMPARE(d.landmarks.size(), success ? 70 : 0);
    QCOMPARE(d.auIntensities.size(), success ? 18 : 0);
    // The face id is read whatever the success cell says, unlike the landmarks and AU values.
    QCOMPARE(d.faceId, 3);
}

// Saving each new row must append to the file, never rewrite it, and still give exactly
// the bytes of one whole save; a change to an older row falls back to a whole save.
void TestFaceDetectionCSV::rowByRowSavesEqualOneWholeSave()
{
    const QString path = file("live.sorvex.csv");
    FaceDetectionCSV table(path);
    table.setDetection(record(0), true);
    const ino_t first = inode(path);
    // A failed stat gives 0 each time, and equal zeros would pass the comparisons below, so the
    // starting value must be a real inode.
    QVERIFY(first != 0);
    for (int frame = 1; frame < 40; ++frame) {
        // Every fifth frame has no face, so appended rows of both kinds are covered.
        table.setDetection(frame % 5 == 0 ? noFace(frame) : record(frame), true);
        QCOMPARE(inode(path), first); // appended in place, not replaced
    }
    QVERIFY(table.save(file("whole.csv"), true));
    QCOMPARE(readAll(path), readAll(file("whole.csv")));

    // Rewriting an older row replaces the file as a whole, atomically.
    table.setDetection(noFace(3), true);
    QVERIFY(inode(path) != first);
    table.setDetection(record(40), true);
    // Saving the last row again with the same content must not add a second copy. Frames 0 to 41
    // give 42 rows in the end.
    table.setDetection(record(40), true); // the same last row again
    table.setDetection(record(41), true);
    QVERIFY(table.save(file("whole.csv"), true));
    QCOMPARE(readAll(path), readAll(file("whole.csv")));
    QCOMPARE(table.count(), 42);

    FaceDetectionCSV loaded(path);
    QCOMPARE(loaded.count(), 42);
    compareRecords(loaded.detectionAt(41), record(41));
    // Frame 3 was first saved with a face and then overwritten without one, so this shows that the
    // rewrite reached the file.
    QVERIFY(!loaded.detectionAt(3).success);
}

void TestFaceDetectionCSV::saveRecoversFromChangesOnDisk()
{
    const QString path = file("changed.csv");
    FaceDetectionCSV table(path);
    table.setDetection(record(0), true);
    table.setDetection(record(1), true);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("garbage,1,2\n"); // someone else touched the file
    }
    table.setDetection(record(2), true);
    QVERIFY(table.save(file("whole2.csv"), true));
    // A plain append would have kept the foreign line between rows 1 and 2. Equality with a whole
    // save shows that the change on disk was noticed and the file written anew.
    QCOMPARE(readAll(path), readAll(file("whole2.csv")));

    QVERIFY(QFile::remove(path));
    table.setDetection(record(3), true);
    // The table in memory is the full copy: with the file gone, all four rows must be written and
    // not just the newest.
    QCOMPARE(FaceDetectionCSV(path).count(), 4);
}

void TestFaceDetectionCSV::failedSaveIsRepeatedLater()
{
    const QString folder = file("later");
    const QString path = folder + "/.sorvex.csv";
    FaceDetectionCSV table(path);
    table.setDetection(record(0), true); // the folder does not exist yet
    // The save fails, but the row stays in memory. The next save that works has to write it too,
    // which is why two rows are expected below.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(table.count(), 1);
    QVERIFY(QDir().mkpath(folder));
    table.setDetection(record(1), true);
    FaceDetectionCSV loaded(path);
    QCOMPARE(loaded.count(), 2);
    compareRecords(loaded.detectionAt(0), record(0));
}

void TestFaceDetectionCSV::badTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("frameOfLastRow");
    QTest::addColumn<bool>("lastSuccess");

    const QByteArray header = standardList().join(',').toUtf8();
    FaceDetectionCSV source(file("bad-source.csv"));
    source.setDetection(record(0), false);
    source.setDetection(record(1), false);
    const QByteArray row0 = source.rowText(0);
    const QByteArray row1 = source.rowText(1);

    QTest::newRow("foreign header") << QByteArray("a,b,c\n1,2,3\n4,5,6\n") << 2 << 0 << false;
    QTest::newRow("short header") << QByteArray("frame,face_id,success\n7,1,1\n8,1,0\n") << 2 << 8
                                  << false;
    // The short row "5,1" counts as a row and keeps its place, and the surplus cells after row1
    // are ignored. The last row is therefore the third one, with frame 1.
    QTest::newRow("ragged rows") << header + "\n" + row0 + "\n5,1\n" + row1 + ",9,9,9\n"
                                 << 3 << 1 << true;
    // Unreadable cells do not spoil their row: "abc" gives frame 0, while the fifth cell still
    // makes success true.
    QTest::newRow("text cells") << header + "\n" + row0 + "\nabc,x,1e,--,1\n" << 2 << 0 << true;
    QTest::newRow("truncated last line")
        << header + "\n" + row0 + "\n" + row1.left(15) << 2 << 1 << false;
    QTest::newRow("header only") << header + "\n" << 0 << 0 << false;
    // Not a text table at all: it reads as unreadable (and is moved aside before the save).
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe,\n\x01\x02", 7) << 0 << 0 << false;
    // "nan" reads as frame 0, and 1e300 is held at the largest qint64 instead of overflowing in
    // the conversion.
    QTest::newRow("nan and huge") << QByteArray("frame,timestamp,success\nnan,1e300,1\n") << 1 << 0
                                  << true;
}

// Whatever a file holds, loading keeps the readable rows, unreadable cells read as 0, and
// writing and saving go on without a crash.
void TestFaceDetectionCSV::badTables()
{
    QFETCH(QByteArray, content);
    QFETCH(int, rows);
    QFETCH(int, frameOfLastRow);
    QFETCH(bool, lastSuccess);

    const QString path = file("bad.csv");
    write(path, content);
    FaceDetectionCSV table(path);
    QCOMPARE(table.count(), rows);
    // Reading goes two rows past the end on purpose: such rows must give a default record.
    // Landmarks come either complete or not at all.
    for (int row = 0; row < rows + 2; ++row) {
        const FaceDetection d = table.detectionAt(row);
        QVERIFY(d.landmarks.isEmpty() || d.landmarks.size() == 70);
    }
    if (rows > 0) {
        const FaceDetection last = table.detectionAt(rows - 1);
        QCOMPARE(last.frame, frameOfLastRow);
        QCOMPARE(last.success, lastSuccess);
        // Comparing with a QByteArray compares the text. Two plain char pointers would compare
        // addresses.
        if (QTest::currentDataTag() == QByteArray("text cells"))
            QCOMPARE(table.doubleValueAt("frame", 1), 0.0);
        if (QTest::currentDataTag() == QByteArray("nan and huge"))
            QCOMPARE(last.timestamp, std::numeric_limits<qint64>::max());
    }
    if (QTest::currentDataTag() == QByteArray("ragged rows")) {
        compareRecords(table.detectionAt(0), record(0));
        compareRecords(table.detectionAt(2), record(1));
    }

    table.setDetection(record(rows), true);
    FaceDetectionCSV again(path);
    QCOMPARE(again.count(), rows + 1);
    // This holds for the foreign header too, where the loaded table had no "frame" column, so
    // writing a record must add the columns it needs.
    QCOMPARE(again.detectionAt(rows).frame, rows);
}

void TestFaceDetectionCSV::storedRowsSurvive_data()
{
    QTest::addColumn<bool>("wide");
    QTest::newRow("blank first line") << false;
    QTest::newRow("UTF-16") << true;
}

// Fifty stored rows, then the per-row save of the next frame: no stored row is lost.
void TestFaceDetectionCSV::storedRowsSurvive()
{
    QFETCH(bool, wide);
    FaceDetectionCSV source(file("stored-source.csv"));
    for (int frame = 0; frame < 50; ++frame)
        source.setDetection(record(frame), false);
    QString text = "\n" + QString::fromUtf8(source.headerText()) + "\n";
    for (int row = 0; row < 50; ++row)
        text += QString::fromUtf8(source.rowText(row)) + "\n";
    // UTF-16 is written as a byte order mark followed by two bytes per code unit in memory order,
    // which fits the mark on a little-endian machine.
    const QByteArray bytes = wide
        ? "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)
        : text.toUtf8();
    // A folder of its own for each data row keeps the ".bad" file of one case from being seen by
    // the other.
    QTemporaryDir dir;
    const QString path = dir.filePath("v.mp4.sorvex.csv");
    write(path, bytes);

    FaceDetectionCSV table(path);
    // The UTF-16 text is not decoded and gives no rows. Frame 50 still lands in row 50, so the
    // saved table has 51 rows in both cases.
    QCOMPARE(table.count(), wide ? 0 : 50);
    table.setDetection(record(50), true);
    FaceDetectionCSV saved(path);
    QCOMPARE(saved.count(), 51);
    compareRecords(saved.detectionAt(50), record(50));
    if (wide) {
        // The unreadable original is kept beside the new table, byte for byte, so saving over it
        // loses nothing.
        QCOMPARE(readAll(path + ".bad"), bytes);
    } else {
        QVERIFY(!QFile::exists(path + ".bad"));
        compareRecords(saved.detectionAt(0), record(0));
        compareRecords(saved.detectionAt(49), record(49));
    }
}

QTEST_GUILESS_MAIN(TestFaceDetectionCSV)
#include "tst_facedetectioncsv.moc"
