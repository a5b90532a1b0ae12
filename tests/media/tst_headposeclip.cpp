#include "exactframereader.h"
#include "faceprocessor.h"
#include "headposedrawing.h"
#include "testsupport.h"

#include <QtTest>

#include <cmath>

// The head box drawn on a real clip follows the face: c-roll.avi holds an upright face
// (frames 0-49, 150-199), the face rolled 15 degrees clockwise on screen (50-99) and
// 15 degrees counter-clockwise (100-149).
class TestHeadPoseClip final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void boxTiltsWithTheFace_data();
    void boxTiltsWithTheFace();

private:
    // The on-screen tilt of the box drawn for a frame, in degrees, clockwise positive; the
    // camera model of the face-box overlay.
    static double boxTilt(const FaceDetection &face, const QSize &size);
    double tiltAt(int frame);

    ExactFrameReader m_reader;
    FaceProcessor m_processor;
    double m_upright = 0.0;
};

double TestHeadPoseClip::boxTilt(const FaceDetection &face, const QSize &size)
{
    const float w = size.width(), h = size.height();
    const float f = (h / 640.0f * 500.0f + w / 640.0f * 500.0f) * 0.5f;
    const HeadPose pose { face.headTranslation.x(), face.headTranslation.y(),
                          face.headTranslation.z(), face.headRotation.x(),
                          face.headRotation.y(),    face.headRotation.z() };
    const auto lines = headPoseBoxLines(pose, f, f, w * 0.5f, h * 0.5f);
    // The axis of the near hexagon, from vertex 3 to vertex 0 (edges 3 and 0 start there).
    const double dx = lines[0][0] - lines[3][0];
    const double dy = lines[0][1] - lines[3][1];
    return qRadiansToDegrees(std::atan2(-dx, dy));
}

double TestHeadPoseClip::tiltAt(int frame)
{
    cv::Mat image;
    if (!m_reader.read(frame, image))
        return qQNaN();
    const FaceDetection face = m_processor.detect(image, qint64(frame) * 40);
    return face.success ? boxTilt(face, QSize(image.cols, image.rows)) : qQNaN();
}

void TestHeadPoseClip::initTestCase()
{
    QVERIFY(m_reader.open(testsupport::fixture("clips/c-roll.avi")));
    QCOMPARE(m_reader.frameCount(), 200);
    m_upright = tiltAt(25);
    QVERIFY2(!std::isnan(m_upright), "no face in the upright frame");
    QVERIFY2(std::abs(m_upright) < 8.0, qPrintable(QString::number(m_upright)));
}

void TestHeadPoseClip::boxTiltsWithTheFace_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<double>("roll"); // on screen, clockwise positive
    QTest::newRow("upright 40") << 40 << 0.0;
    QTest::newRow("clockwise 60") << 60 << 15.0;
    QTest::newRow("clockwise 85") << 85 << 15.0;
    QTest::newRow("counter-clockwise 110") << 110 << -15.0;
    QTest::newRow("counter-clockwise 140") << 140 << -15.0;
    QTest::newRow("upright again 175") << 175 << 0.0;
}

void TestHeadPoseClip::boxTiltsWithTheFace()
{
    QFETCH(int, frame);
    QFETCH(double, roll);
    const double tilt = tiltAt(frame);
    QVERIFY2(!std::isnan(tilt), "no face found");
    const double relative = tilt - m_upright;
    QVERIFY2(std::abs(relative - roll) < 6.0,
             qPrintable(QStringLiteral("tilt %1, upright %2").arg(tilt).arg(m_upright)));
}

QTEST_GUILESS_MAIN(TestHeadPoseClip)
#include "tst_headposeclip.moc"
