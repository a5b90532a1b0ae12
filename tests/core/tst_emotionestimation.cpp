/*
 * Checks how rule percentages and the engine's answer become the final emotion percentages.
 * blendWithEngine() mixes the two, filterInput() turns the result into a list of values from 0 to
 * 1 in the engine's order, and percentsFromFilter() turns it back. estimateEmotions() takes one
 * frame and detection to the final percentages, and gives the rules alone when calibration,
 * landmarks or the frame are lacking. The faces are synthetic landmarks on flat frames, so a test
 * that wants the engine's geometric answer has to call calibrate() first.
 */
#include "appearancemodel.h"
#include "emotionestimation.h"
#include "emotionrules.h"
#include "faceprocessor.h"
#include "sorvexengine.h"

#include "../face/syntheticface.h"

#include <QtTest>

namespace {

// Positions in the six-element percentage vectors. The engine has seven ids of its own,
// sx::Neutral among them, in another order: happy is 3 here and 1 there, so the two must not be
// mixed.
enum { anger, disgust, fear, happy, sadness, surprise };

KList<sx::Emotion> engineList(double weight, double value)
{
    KList<sx::Emotion> list;
    for (int id = 0; id < 7; ++id) {
        sx::Emotion e(std::uint8_t(id), value);
        e.weight = weight;
        list.append(e);
    }
    return list;
}

FaceDetection smilingDetection(const QTransform &t = QTransform())
{
    FaceDetection d;
    d.success = true;
    d.auNormed = QVector<int>(FaceProcessor::auCount, 0);
    d.auNormed[FaceProcessor::AU12] = 55; // the shipped rules give happy 50
    d.auNormed[FaceProcessor::AU06] = 40;
    d.landmarks = syntheticface::toPoints<QList<QPoint>>(syntheticface::expression("happy"), t);
    // Recognisable filler: a result of 1 to 6 in order means the detection was left alone.
    d.emotions = QVector<int> { 1, 2, 3, 4, 5, 6 };
    return d;
}

// Makes the synthetic neutral face, placed by t, the engine's reference. A failed QVERIFY returns
// only from this helper, so the calling test goes on with the failure recorded.
void calibrate(SorvexEngine &engine, const QTransform &t)
{
    const QList<QPoint> points =
        syntheticface::toPoints<QList<QPoint>>(syntheticface::expression(""), t);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(90));
    const cv::Rect box = faceCropRect(points, frame.cols, frame.rows);
    KList<QPoint> shifted;
    // The engine gets the crop and not the frame, so the points move with it: in a crop starting
    // at (80, 80) the point (100, 100) becomes (20, 20).
    for (const QPoint &p : points)
        shifted.append(p - QPoint(box.x, box.y));
    bool ok = false;
    engine.SetInit(engine.CalcTestAUs(frame(box), shifted, &ok));
    QVERIFY(ok);
}

} // namespace

class TestEmotionEstimation final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_noModels;

private slots:
    // Synthetic landmarks on blank frames: the engine's geometric side alone, as without the
    // expression network's weights.
    void initTestCase()
    {
        loadEmotionRules();
        QVERIFY(m_noModels.isValid());
        // The empty folder holds no weights. It is a member so that it exists until the last test
        // has run.
        AppearanceModel::setModelFolder(m_noModels.path());
    }
    void workedBlendExample();
    void zeroEngineHandsHalvedRules();
    void roundTripKeepsPercentages();
    void shortEngineListCountsAsZero();
    void faceCrop();
    void failedDetectionUntouched();
    void uncalibratedGivesRulesExactly();
    void calibratedEngineRaisesTheSmile();
    void falseSampleLowersItsEmotion();
};

void TestEmotionEstimation::workedBlendExample()
{
    // Rule 60, weight 0.5, value 0.8: trunc(60 - 30) = 30, trunc(30 + 80) = 110, 55.
    QVector<int> rules(6, 0);
    rules[happy] = 60;
    KList<sx::Emotion> engine = engineList(0.0, 0.0);
    engine[sx::Happy].weight = 0.5;
    engine[sx::Happy].value = 0.8;
    const QVector<int> blended = blendWithEngine(rules, engine);
    QCOMPARE(blended, (QVector<int> { 0, 0, 0, 55, 0, 0 }));
    const KList<sx::Emotion> input = filterInput(blended);
    QCOMPARE(input.size(), 7);
    QCOMPARE(input.at(sx::Happy).value, 0.55);
    QCOMPARE(percentsFromFilter(input), blended);

    // Odd sums halve toward zero: 45 + 80 = 125 gives 62.
    rules[happy] = 45;
    engine[sx::Happy].weight = 0.0;
    QCOMPARE(blendWithEngine(rules, engine).at(happy), 62);
}

void TestEmotionEstimation::zeroEngineHandsHalvedRules()
{
    const QVector<int> rules { 60, 5, 0, 33, 100, 1 };
    // With no engine share a rule is halved toward zero and then divided by 100: 5 gives 2 and
    // 0.02, 33 gives 16 and 0.16, 1 gives 0.
    const KList<sx::Emotion> input = filterInput(blendWithEngine(rules, engineList(0.0, 0.0)));
    QCOMPARE(input.at(sx::Neutral).value, 0.0);
    QCOMPARE(input.at(sx::Anger).value, 0.3);
    QCOMPARE(input.at(sx::Disgust).value, 0.02);
    QCOMPARE(input.at(sx::Happy).value, 0.16);
    QCOMPARE(input.at(sx::Sadness).value, 0.5);
    QCOMPARE(input.at(sx::Surprise).value, 0.0);
    for (int id = 0; id < 7; ++id)
        QCOMPARE(int(input.at(id).id), id);
}

void TestEmotionEstimation::roundTripKeepsPercentages()
{
    // Every percentage survives /100 and *100 through an unchanged filter list.
    for (int p = 0; p <= 100; ++p) {
        // Plain truncation would lose some of them: 0.29 * 100 is just under 29 in a double and
        // would come back as 28.
        const QVector<int> percents(6, p);
        QCOMPARE(percentsFromFilter(filterInput(percents)), percents);
    }
}

void TestEmotionEstimation::shortEngineListCountsAsZero()
{
    KList<sx::Emotion> shortList = engineList(0.0, 0.5);
    shortList.erase(shortList.begin() + 3, shortList.end()); // ids 0..2 only
    // Position 3 is the first one past the shortened list; the lookup must report it and go on
    // with zero.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^\\[\\d\\] index of out range 3$"));
    const QVector<int> blended = blendWithEngine(QVector<int>(6, 40), shortList);
    // Happy (1) and surprise (2) get the engine's 50; the others only the halved rules.
    QCOMPARE(blended, (QVector<int> { 20, 20, 20, 45, 20, 45 }));
}

void TestEmotionEstimation::faceCrop()
{
    // A 100 px wide box grows by 20 on every side and stops at the frame.
    const QList<QPoint> points { QPoint(10, 30), QPoint(109, 30), QPoint(60, 129) };
    QCOMPARE(faceCropRect(points, 640, 480), cv::Rect(0, 10, 130, 140));
    // Only 50 pixels tall, yet the margin is 20 there too: 50 + 40 = 90.
    const QList<QPoint> inside { QPoint(100, 100), QPoint(199, 100), QPoint(150, 149) };
    QCOMPARE(faceCropRect(inside, 640, 480), cv::Rect(80, 80, 140, 90));
    QCOMPARE(faceCropRect(points, 120, 100), cv::Rect(0, 10, 120, 90));
    QVERIFY(faceCropRect({}, 640, 480).empty());
}

void TestEmotionEstimation::failedDetectionUntouched()
{
    SorvexEngine engine;
    FaceDetection d = smilingDetection();
    d.success = false;
    const QVector<int> before = d.emotions;
    QCOMPARE(estimateEmotions(cv::Mat(480, 640, CV_8UC3), d, engine, {}, 0.2), before);
    QCOMPARE(d.emotions, before);
}

void TestEmotionEstimation::uncalibratedGivesRulesExactly()
{
    SorvexEngine engine;
    FaceDetection d = smilingDetection();
    const QVector<int> rules = evaluateEmotionRules(d.auNormed, 0, 0, 0);
    QCOMPARE(rules.at(happy), 50);
    // The engine has had no SetInit() yet, so the rules come back whole, not halved as a blend
    // with zeros would leave them.
    QCOMPARE(estimateEmotions(cv::Mat(480, 640, CV_8UC3), d, engine, {}, 0.2), rules);
    QCOMPARE(d.emotions, rules);

    // Calibrated, but no landmarks or no frame: the rules again.
    calibrate(engine, QTransform::fromTranslate(200, 100));
    d = smilingDetection();
    d.landmarks.clear();
    QCOMPARE(estimateEmotions(cv::Mat(480, 640, CV_8UC3), d, engine, {}, 0.2), rules);
    // Built anew because estimateEmotions() writes its result into the detection, and the
    // landmarks were cleared above.
    d = smilingDetection();
    QCOMPARE(estimateEmotions(cv::Mat(), d, engine, {}, 0.2), rules);
}

void TestEmotionEstimation::calibratedEngineRaisesTheSmile()
{
    // Calibration and smile share one placement, so the landmarks differ by expression and not by
    // position.
    const QTransform placed = QTransform::fromTranslate(200, 100);
    SorvexEngine engine;
    calibrate(engine, placed);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(90));
    FaceDetection d = smilingDetection(placed);
    const QVector<int> percents = estimateEmotions(frame, d, engine, {}, 0.2);
    QVERIFY2(percents.at(happy) > 50, qPrintable(QString::number(percents.at(happy))));
    for (int k = 0; k < 6; ++k)
        QVERIFY(k == happy || percents.at(k) < percents.at(happy));

    // The neutral face itself, with the same rule input, scores well below the smile.
    FaceDetection calm = smilingDetection(placed);
    // The AUs stay those of the smile, so the rules still give 50 and only the landmarks can lower
    // the score.
    calm.landmarks = syntheticface::toPoints<QList<QPoint>>(syntheticface::expression(""), placed);
    QVERIFY(estimateEmotions(frame, calm, engine, {}, 0.2).at(happy) < percents.at(happy) / 2);
}

void TestEmotionEstimation::falseSampleLowersItsEmotion()
{
    const QTransform placed = QTransform::fromTranslate(200, 100);
    SorvexEngine engine;
    calibrate(engine, placed);
    const cv::Mat frame(480, 640, CV_8UC3, cv::Scalar::all(90));
    FaceDetection d = smilingDetection(placed);
    const int before = estimateEmotions(frame, d, engine, {}, 0.2).at(happy);

    afecounters::FalseSamples samples;
    // The sample is the detection's own AU vector, so the face judged next matches it exactly. It
    // is filed under the engine's id sx::Happy, not under the local happy.
    KList<double> sample;
    for (int v : d.auNormed)
        sample.append(v);
    samples[sx::Happy].append(sample);
    FaceDetection again = smilingDetection(placed);
    QVERIFY(estimateEmotions(frame, again, engine, samples, 0.2).at(happy) < before / 2);
}

QTEST_GUILESS_MAIN(TestEmotionEstimation)
#include "tst_emotionestimation.moc"
