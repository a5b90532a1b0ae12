// Emotion quality on the shared photographs and clips, with the real face processor.
#include "afeprocessingthread.h"
#include "emotionrules.h"
#include "exactframereader.h"
#include "facedetectioncsv.h"
#include "sorvexsettings.h"

#include "testsupport.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

namespace {

enum { anger, disgust, fear, happy, sadness, surprise };

FaceDetection analyseStill(AfeProcessingThread &worker, const QString &fixture)
{
    const cv::Mat image = cv::imread(testsupport::fixture(fixture).toStdString(), cv::IMREAD_COLOR);
    QSignalSpy records(&worker, &AfeProcessingThread::frameProcessed);
    worker.processFrame(image);
    // A warm worker can answer before a wait would begin.
    if (!testsupport::waitForCount(records, 1))
        return FaceDetection();
    return records.first().first().value<FaceDetection>();
}

double meanHappy(const QVector<FaceDetection> &records, int first, int last)
{
    double sum = 0;
    for (int i = first; i <= last; ++i)
        sum += records.at(i).success ? records.at(i).emotions.value(happy) : 0;
    return sum / (last - first + 1);
}

} // namespace

class TestAfeQuality final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void stillsWithoutCalibrationAreTheRules();
    void stillsCalibratedOnTheNeutralFace();
    void clipAgainstItsFirstFrame();
    void penaltyFollowsTheSetting();

private:
    QTemporaryDir m_dir;
};

void TestAfeQuality::stillsWithoutCalibrationAreTheRules()
{
    AfeProcessingThread worker;
    for (const char *name : { "faces/a_happy.jpg", "faces/a_neutral.jpg", "faces/b_anger.jpg" }) {
        const FaceDetection d = analyseStill(worker, QString::fromLatin1(name));
        QVERIFY2(d.success, name);
        const QVector3D angles = d.headPositionAnglesDegrees();
        QCOMPARE(d.emotions, evaluateEmotionRules(d.auNormed, angles.x(), angles.y(), angles.z()));
    }
}

void TestAfeQuality::stillsCalibratedOnTheNeutralFace()
{
    AfeProcessingThread worker;
    worker.setFile(m_dir.filePath("stills/a.jpg"));
    worker.applyNeutralFace(
        cv::imread(testsupport::fixture("faces/a_neutral.jpg").toStdString(), cv::IMREAD_COLOR));
    QVERIFY(worker.neutralFace().cols < 350); // the face crop, not the whole photograph
    const FaceDetection d = analyseStill(worker, "faces/a_happy.jpg");
    QVERIFY(d.success);
    qInfo() << "a_happy calibrated on a_neutral:" << d.emotions;
    for (int k = 0; k < 6; ++k)
        QVERIFY2(k == happy || d.emotions.at(k) < d.emotions.at(happy),
                 qPrintable(QString::number(k)));
    QVERIFY(d.emotions.at(happy) > 50);
}

void TestAfeQuality::clipAgainstItsFirstFrame()
{
    // A copy, so the neutral face file lands in the temporary folder.
    const QString clip = m_dir.filePath("a-expressions.mp4");
    QVERIFY(QFile::copy(testsupport::fixture("clips/a-expressions.mp4"), clip));
    AfeProcessingThread worker;
    worker.setFile(clip);
    worker.applyNeutralFrame(0);
    // The file holds the whole frame, the neutral face member only the face.
    QCOMPARE(QImage(worker.neutralFacePath()).size(), QSize(640, 480));
    QVERIFY(worker.neutralFace().cols < 400 && worker.neutralFace().rows < 400);

    QVector<FaceDetection> records;
    connect(&worker, &AfeProcessingThread::frameProcessed, this,
            [&](const FaceDetection &d) { records.append(d); });
    QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
    QVERIFY(worker.openFile(clip));
    QVERIFY(finished.wait(240000));
    QCOMPARE(records.size(), 300);

    const double calm = meanHappy(records, 0, 74);
    const double smiling = meanHappy(records, 100, 149);
    qInfo() << "mean happy, frames 0-74:" << calm << "frames 100-149:" << smiling;
    QVERIFY(smiling > 0);
    QVERIFY(smiling >= 3 * calm);
    // The clip's last face frame is 225 (its grey tail starts one frame later than its
    // notes say: frame 225 still shows the face); from 226 on there is none.
    for (int i = 226; i < 300; ++i)
        QVERIFY2(!records.at(i).success, qPrintable(QString::number(i)));

    // A false sample filed on a happy frame lowers happy on that frame.
    FaceDetectionCSV table(m_dir.filePath("a-expressions.mp4.sorvex.csv"));
    for (const FaceDetection &d : qAsConst(records))
        table.setDetection(d, false);
    worker.startRecalc(&table);
    QVERIFY(finished.wait(240000));
    int frame = 100;
    for (int i = 100; i < 150; ++i) {
        if (table.doubleValueAt("happy", i) > table.doubleValueAt("happy", frame))
            frame = i;
    }
    const double before = table.doubleValueAt("happy", frame);
    QVERIFY(before > 0);
    ExactFrameReader reader(clip);
    cv::Mat image;
    QVERIFY(reader.read(frame, image));
    KList<cv::Point2f> points;
    for (const QPoint &p : table.detectionAt(frame).landmarks)
        points.append(cv::Point2f(float(p.x()), float(p.y())));
    worker.addFalseSample("happy", image, points);
    worker.startRecalc(&table);
    QVERIFY(finished.wait(240000));
    qInfo() << "happy on frame" << frame << "before" << before << "after"
            << table.doubleValueAt("happy", frame);
    QVERIFY(table.doubleValueAt("happy", frame) < before);
}

// A running worker weighs false samples by the Penalty setting as it is now, not as it was when
// the worker was made.
void TestAfeQuality::penaltyFollowsTheSetting()
{
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setPenalty(0.01);
    AfeProcessingThread worker;
    worker.setFile(m_dir.filePath("stills/a.jpg"));
    worker.applyNeutralFace(
        cv::imread(testsupport::fixture("faces/a_neutral.jpg").toStdString(), cv::IMREAD_COLOR));
    const cv::Mat image =
        cv::imread(testsupport::fixture("faces/a_happy.jpg").toStdString(), cv::IMREAD_COLOR);
    const FaceDetection found = analyseStill(worker, "faces/a_happy.jpg");
    QVERIFY(found.success);
    KList<cv::Point2f> points;
    for (const QPoint &p : found.landmarks)
        points.append(cv::Point2f(float(p.x()), float(p.y())));
    worker.addFalseSample("happy", image, points);

    FaceDetection mild = found;
    const int withMildPenalty = worker.computeEmotions(image, mild).at(happy);
    settings->setPenalty(100.0);
    FaceDetection harsh = found;
    const int withHarshPenalty = worker.computeEmotions(image, harsh).at(happy);
    settings->resetPenalty();
    qInfo() << "happy with penalty 0.01" << withMildPenalty << "with 100" << withHarshPenalty;
    QVERIFY(withHarshPenalty < withMildPenalty);
}

QTEST_GUILESS_MAIN(TestAfeQuality)
#include "tst_afequality.moc"
