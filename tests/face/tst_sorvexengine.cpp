/*
 * Checks the emotion engine on synthetic landmarks, then the conflict filter on hand-made emotion
 * lists. In the engine tests a named expression becomes points, a transform places them, a first
 * face calibrates the engine and a second one is measured against it. Calibration therefore has to
 * come before any processing that is expected to give a result. The filter tests skip the engine
 * and pass emotion values and AU values straight in. Engines are local to each test, so the model
 * folder set at the start is the only setting they share.
 */
#include "afecounters.h"
#include "appearancemodel.h"
#include "faceprocessor.h"
#include "sorvexengine.h"
#include "syntheticface.h"

#include <QtTest>

#include <algorithm>

using syntheticface::expression;
using syntheticface::toPoints;

class TestSorvexEngine final : public QObject
{
    Q_OBJECT

private slots:
    // Synthetic landmarks on blank frames: the geometric side alone, as without the network's
    // weights (the network is checked on photographs in tst_facenets).
    void initTestCase()
    {
        // The folder is new and empty, so no weights can be read from it. It has to be set here,
        // before the first test builds an engine.
        QVERIFY(m_noModels.isValid());
        AppearanceModel::setModelFolder(m_noModels.path());
    }
    void uncalibratedGivesNothing();
    void calibrationNeedsAFace();
    void neutralIsNeutralWhereverTheFaceIs_data();
    void neutralIsNeutralWhereverTheFaceIs();
    void expressionsLeadTheirEmotion_data();
    void expressionsLeadTheirEmotion();
    void weightFallsWithFaceSizeAndNeutralExpression();
    void falseSampleIsAnAuVector();
    void emotionNames();

    void filterKeepsSevenInOrder();
    void filterLowersNearFalseSamples();
    void filterSettlesExclusivePairs_data();
    void filterSettlesExclusivePairs();

private:
    // Deleted from disk together with the test object, so the path given to the models stays valid
    // through the whole run.
    QTemporaryDir m_noModels;

    // An empty name asks for the neutral face. The points end up in whole pixels, so a small
    // transform loses detail to rounding.
    static KList<QPoint> face(const QString &name, const QTransform &t = QTransform())
    {
        return toPoints<KList<QPoint>>(expression(name), t);
    }
    // A failed check in here leaves only this helper: the failure is recorded, but the calling
    // test carries on.
    static void calibrate(SorvexEngine &engine, const QTransform &t = QTransform())
    {
        bool ok = false;
        const auto dictionary = engine.CalcTestAUs(cv::Mat(240, 220, CV_8UC3), face("", t), &ok);
        QVERIFY(ok);
        engine.SetInit(dictionary);
        QVERIFY(engine.initValid());
    }
    static KList<sx::Emotion> process(SorvexEngine &engine, const KList<QPoint> &points)
    {
        bool ok = false;
        const KList<sx::Emotion> result =
            engine.Process(cv::Mat(240, 220, CV_8UC3), points, &ok, false, nullptr);
        // A refused frame becomes an empty list, so a caller that expects seven entries also
        // checks the flag.
        if (!ok)
            return {};
        return result;
    }
};

void TestSorvexEngine::uncalibratedGivesNothing()
{
    SorvexEngine engine;
    QVERIFY(!engine.initValid());
    // Starts as true, so the check below proves that the engine itself cleared it.
    bool ok = true;
    QVERIFY(engine.Process(cv::Mat(), face("happy"), &ok, false, nullptr).isEmpty());
    QVERIFY(!ok);
}

void TestSorvexEngine::calibrationNeedsAFace()
{
    SorvexEngine engine;
    bool ok = true;
    KList<QPoint> few = face("");
    // Forty points are left, too few for a full set of landmarks.
    few.erase(few.begin() + 40, few.end());
    QVERIFY(engine.CalcTestAUs(cv::Mat(), few, &ok).isEmpty());
    QVERIFY(!ok);
    // All points on one spot: no eye distance to measure by.
    QVERIFY(
        engine
            .CalcTestAUs(cv::Mat(), KList<QPoint>(QVector<QPoint>(70, QPoint(5, 5)).toList()), &ok)
            .isEmpty());
    QVERIFY(!ok);
    engine.SetInit({});
    QVERIFY(!engine.initValid());

    // A good calibration survives a later broken dictionary.
    calibrate(engine);
    // One entry alone is no usable calibration. The engine has to keep the earlier one whole,
    // which the seven results below confirm.
    engine.SetInit({ { QStringLiteral("m.innerBrow"), 0.3 } });
    QVERIFY(engine.initValid());
    QCOMPARE(process(engine, face("")).size(), 7);
}

void TestSorvexEngine::neutralIsNeutralWhereverTheFaceIs_data()
{
    QTest::addColumn<QTransform>("transform");
    QTest::newRow("same") << QTransform();
    QTest::newRow("moved") << QTransform::fromTranslate(150, 40);
    QTest::newRow("twice the size") << QTransform::fromScale(2, 2);
    // At this scale, rounding to whole pixels moves a point by a larger share of the face, and the
    // limit of 0.1 on each emotion has to absorb that.
    QTest::newRow("half the size") << QTransform::fromScale(0.6, 0.6);
    // The rotation applies to the points first and the shift second. Turning about the origin
    // pushes low points to the left, and the shift brings them back.
    QTest::newRow("rolled 12 degrees") << QTransform().translate(100, 100).rotate(12);
}

void TestSorvexEngine::neutralIsNeutralWhereverTheFaceIs()
{
    QFETCH(QTransform, transform);
    SorvexEngine engine;
    // Calibrated on the untransformed face while the processed one is transformed, so shift, size
    // and roll must all cancel out in the measurement.
    calibrate(engine);
    const KList<sx::Emotion> result = process(engine, face("", transform));
    QCOMPARE(result.size(), 7);
    for (int id = 0; id < 7; ++id)
        QCOMPARE(int(result.at(id).id), id);
    for (int id = 1; id < 7; ++id)
        QVERIFY2(result.at(id).value < 0.1, qPrintable(sx::emotionName(std::int8_t(id))));
    QVERIFY(result.at(0).value > 0.9);
}

void TestSorvexEngine::expressionsLeadTheirEmotion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QTransform>("transform");
    // Points are scaled, then turned, then shifted: (100, 0) becomes (150, 0), then about (148.5,
    // -20.9), then (448.5, -0.9).
    const QTransform moved = QTransform().translate(300, 20).rotate(-8).scale(1.5, 1.5);
    for (const auto &[name, id] : { std::pair<const char *, int> { "happy", sx::Happy },
                                    { "surprise", sx::Surprise },
                                    { "anger", sx::Anger },
                                    { "sadness", sx::Sadness },
                                    { "disgust", sx::Disgust } }) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << id << QTransform();
        QTest::addRow("%s moved and turned", name) << QString::fromLatin1(name) << id << moved;
    }
}

void TestSorvexEngine::expressionsLeadTheirEmotion()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QTransform, transform);
    SorvexEngine engine;
    // Calibration and measurement share the transform here, so the expression is the only
    // difference between the two faces.
    calibrate(engine, transform);
    const KList<sx::Emotion> result = process(engine, face(name, transform));
    QCOMPARE(result.size(), 7);
    // The search leaves out neutral at 0, and on a tie the lower id stays. Comparing names instead
    // of ids makes a failure readable.
    int best = 1;
    for (int i = 1; i < 7; ++i) {
        QVERIFY(result.at(i).value >= 0.0 && result.at(i).value <= 1.0);
        if (result.at(i).value > result.at(best).value)
            best = i;
    }
    QCOMPARE(sx::emotionName(std::int8_t(best)), sx::emotionName(std::int8_t(id)));
    QVERIFY2(result.at(id).value > 0.4, qPrintable(QString::number(result.at(id).value)));
    QVERIFY(result.at(0).value < 0.6);
}

void TestSorvexEngine::weightFallsWithFaceSizeAndNeutralExpression()
{
    SorvexEngine big;
    calibrate(big);
    const double bigWeight = process(big, face("happy")).at(sx::Happy).weight;
    QVERIFY(bigWeight > 0.3 && bigWeight <= 1.0);

    SorvexEngine small;
    const QTransform tiny = QTransform::fromScale(0.25, 0.25);
    // Calibrated at the same quarter size, so the lower weight comes from the small face and not
    // from a change of size since calibration.
    calibrate(small, tiny);
    const KList<sx::Emotion> smallResult = process(small, face("happy", tiny));
    QCOMPARE(smallResult.size(), 7);
    QVERIFY(smallResult.at(sx::Happy).weight < bigWeight);

    // Calibrated on a smiling face: movement from it says less about happiness.
    SorvexEngine smiling;
    bool ok = false;
    smiling.SetInit(smiling.CalcTestAUs(cv::Mat(), face("happy"), &ok));
    QVERIFY(ok);
    const KList<sx::Emotion> fromSmile = process(smiling, face("happy"));
    const KList<sx::Emotion> fromCalm = process(big, face("happy"));
    // Dividing by the neutral weight cancels whatever scales both weights alike, leaving the
    // effect of the smiling calibration on happiness.
    QVERIFY(fromSmile.at(sx::Happy).weight / fromSmile.at(sx::Neutral).weight <
            fromCalm.at(sx::Happy).weight / fromCalm.at(sx::Neutral).weight);
}

void TestSorvexEngine::falseSampleIsAnAuVector()
{
    SorvexEngine engine;
    calibrate(engine);
    KList<cv::Point2f> points;
    // These points keep their fractions, unlike the rounded ones used for calibration.
    for (const QPointF &p : expression("happy"))
        points.append(cv::Point2f(float(p.x()), float(p.y())));
    const KList<double> sample = engine.getFalseSample(cv::Mat(240, 220, CV_8UC3), points);
    QCOMPARE(sample.size(), int(FaceProcessor::auCount));
    // AU values run from 0 to 100, while emotion values run from 0 to 1.
    for (double v : sample)
        QVERIFY(v >= 0.0 && v <= 100.0);
    QVERIFY(sample.at(FaceProcessor::AU12) > 50);
    QVERIFY(engine.getFalseSample(cv::Mat(), KList<cv::Point2f>()).isEmpty());
}

void TestSorvexEngine::emotionNames()
{
    const QStringList expected = { "neutral", "happy",   "surprise", "fear",
                                   "anger",   "disgust", "sadness" };
    for (int id = 0; id < 7; ++id)
        QCOMPARE(sx::emotionName(std::int8_t(id)), expected.at(id));
    QVERIFY(sx::emotionName(7).isEmpty());
    // The ids just outside 0 to 6, on either side, give an empty name.
    QVERIFY(sx::emotionName(-1).isEmpty());
}

void TestSorvexEngine::filterKeepsSevenInOrder()
{
    // Two entries, out of order and one above 1: the filter has to sort them, cut 1.7 to 1.0 and
    // add the five others at 0.
    KList<sx::Emotion> emotions;
    emotions.append(sx::Emotion(sx::Fear, 0.2));
    emotions.append(sx::Emotion(sx::Happy, 1.7));
    KList<double> aus(QVector<double>(18, 0.0).toList());
    afecounters::FindAfeConflicts(emotions, aus, 0.3, 0.2, {});
    QCOMPARE(emotions.size(), 7);
    for (int id = 0; id < 7; ++id)
        QCOMPARE(int(emotions.at(id).id), id);
    QCOMPARE(emotions.at(sx::Happy).value, 1.0);
    QCOMPARE(emotions.at(sx::Fear).value, 0.2);
    QCOMPARE(emotions.at(sx::Anger).value, 0.0);

    // Nothing to settle: the values pass unchanged.
    KList<sx::Emotion> plain;
    // Only happy lies above the threshold of 0.3, so there is no pair to settle.
    for (int id = 0; id < 7; ++id)
        plain.append(sx::Emotion(std::uint8_t(id), id == sx::Happy ? 0.55 : 0.1));
    afecounters::FindAfeConflicts(plain, aus, 0.3, 0.2, {});
    QCOMPARE(plain.at(sx::Happy).value, 0.55);
    QCOMPARE(plain.at(sx::Sadness).value, 0.1);
}

void TestSorvexEngine::filterLowersNearFalseSamples()
{
    KList<double> smile(QVector<double>(18, 5.0).toList());
    smile[FaceProcessor::AU06] = 70;
    smile[FaceProcessor::AU12] = 85;
    KList<double> other(QVector<double>(18, 5.0).toList());
    other[FaceProcessor::AU04] = 80;
    other[FaceProcessor::AU07] = 60;

    // Gives what is left of a happy value of 0.8 when one false sample is filed under the given
    // emotion id.
    auto happyAfter = [&](const KList<double> &aus, const KList<double> &sample, double penalty,
                          std::uint8_t id) {
        KList<sx::Emotion> emotions;
        for (int i = 0; i < 7; ++i)
            emotions.append(sx::Emotion(std::uint8_t(i), i == sx::Happy ? 0.8 : 0.0));
        afecounters::FalseSamples samples;
        samples[id].append(sample);
        // The filter works on a copy, so the smile vector is the same for each call.
        KList<double> input = aus;
        afecounters::FindAfeConflicts(emotions, input, 0.3, penalty, samples);
        return emotions.at(sx::Happy).value;
    };

    // A face equal to its false sample loses nearly all of its value.
    QVERIFY(happyAfter(smile, smile, 0.2, sx::Happy) < 0.05);
    KList<double> nearSmile = smile;
    // Off by 25 in one unit and 20 in the other: close enough to lower happy, too far to wipe it
    // out. A larger penalty then lowers it further, a smaller one less.
    nearSmile[FaceProcessor::AU12] = 60;
    nearSmile[FaceProcessor::AU06] = 50;
    const double lowered = happyAfter(smile, nearSmile, 0.2, sx::Happy);
    QVERIFY(lowered < 0.8 && lowered > 0.05);
    QVERIFY(happyAfter(smile, nearSmile, 1.0, sx::Happy) < lowered);
    QVERIFY(happyAfter(smile, nearSmile, 0.01, sx::Happy) > lowered);
    // A sample far from the face, or one filed under another emotion, leaves happy alone.
    QVERIFY(qAbs(happyAfter(smile, other, 0.2, sx::Happy) - 0.8) < 1e-3);
    QCOMPARE(happyAfter(smile, smile, 0.2, sx::Anger), 0.8);
    QCOMPARE(happyAfter(smile, smile, 0.2, sx::Neutral), 0.8);
    // An empty sample has nothing to compare with and must not count as a match.
    QCOMPARE(happyAfter(smile, KList<double>(), 0.2, sx::Happy), 0.8);
}

void TestSorvexEngine::filterSettlesExclusivePairs_data()
{
    QTest::addColumn<double>("happy");
    QTest::addColumn<double>("sadness");
    QTest::addColumn<int>("au12");
    QTest::addColumn<int>("au15");
    QTest::addColumn<double>("happyAfter");
    QTest::addColumn<double>("sadnessAfter");
    // Smile units present: sadness falls to the support ratio, at most the threshold.
    QTest::newRow("smile wins") << 0.6 << 0.5 << 80 << 0 << 0.6 << 0.0;
    // The mirror case: with no AU12 behind it, happy has a support of zero and drops to 0.0
    // although it was the stronger value.
    QTest::newRow("frown wins") << 0.6 << 0.5 << 0 << 90 << 0.0 << 0.5;
    // Sadness at 0.25 is under the threshold, so there is no conflict, and happy stays even though
    // only AU15 is present.
    QTest::newRow("one below threshold") << 0.6 << 0.25 << 0 << 90 << 0.6 << 0.25;
    // Neither unit is active, so the values decide: 0.7 stays, and 0.4 is lowered just to the
    // threshold of 0.3, not to zero.
    QTest::newRow("no support: stronger wins") << 0.4 << 0.7 << 0 << 0 << 0.3 << 0.7;
}

void TestSorvexEngine::filterSettlesExclusivePairs()
{
    QFETCH(double, happy);
    QFETCH(double, sadness);
    QFETCH(int, au12);
    QFETCH(int, au15);
    QFETCH(double, happyAfter);
    QFETCH(double, sadnessAfter);
    KList<sx::Emotion> emotions;
    for (int id = 0; id < 7; ++id)
        emotions.append(sx::Emotion(std::uint8_t(id), 0.0));
    emotions[sx::Happy].value = happy;
    emotions[sx::Sadness].value = sadness;
    KList<double> aus(QVector<double>(18, 0.0).toList());
    aus[FaceProcessor::AU12] = au12;
    aus[FaceProcessor::AU15] = au15;
    afecounters::FindAfeConflicts(emotions, aus, 0.3, 0.2, {});
    QCOMPARE(emotions.size(), 7);
    QVERIFY(qAbs(emotions.at(sx::Happy).value - happyAfter) < 1e-9);
    QVERIFY(qAbs(emotions.at(sx::Sadness).value - sadnessAfter) < 1e-9);
    // At most one of the pair may end above the threshold; a loser resting exactly on 0.3 is
    // allowed.
    QVERIFY(!(emotions.at(sx::Happy).value > 0.3 && emotions.at(sx::Sadness).value > 0.3));
    // Neutral went in as 0 and is derived anew from the settled values: with 0.3 and 0.7 left, it
    // becomes 0.3.
    QVERIFY(qAbs(emotions.at(sx::Neutral).value -
                 (1.0 - std::max(emotions.at(sx::Happy).value, emotions.at(sx::Sadness).value))) <
            1e-9);
}

// Runs without a GUI application object, so no display is needed. The class is declared in a
// source file, hence the moc output included below.
QTEST_GUILESS_MAIN(TestSorvexEngine)
#include "tst_sorvexengine.moc"
