#include "facedetection.h"
#include "headposedrawing.h"

#include <QtTest>

#include <cmath>
#include <limits>

// The box geometry against hand-computed poses: a pinhole camera of focal length 500 at the
// centre of a 640 x 480 frame, the head one metre away unless a case says otherwise.
class TestHeadPose final : public QObject
{
    Q_OBJECT

private slots:
    void projection_data();
    void projection();
    void projectionRejectsOtherShapes();
    void frontalBox();
    void boxAtTheCameraPlane();
    void quarterTurnAboutZ();
    void boxFollowsTranslation_data();
    void boxFollowsTranslation();
    void rollTurnsTheBoxOnScreen_data();
    void rollTurnsTheBoxOnScreen();
    void yawAndPitchShiftTheFront_data();
    void yawAndPitchShiftTheFront();
    void landmarkOverlay();
    void landmarkOverlayWithoutFace();

private:
    static QPointF start(const LineSegment &s) { return QPointF(s[0], s[1]); }
    // Projected vertex v: the start point of the edge that leaves it (edges 0..11 start at
    // vertices 0..11).
    static QPointF vertex(const std::vector<LineSegment> &lines, int v) { return start(lines[v]); }
    static QPointF centre(const std::vector<LineSegment> &lines, int firstVertex)
    {
        QPointF sum;
        for (int v = firstVertex; v < firstVertex + 6; ++v)
            sum += vertex(lines, v);
        return sum / 6.0;
    }
    static bool near(const QPointF &a, const QPointF &b, double tolerance = 0.01)
    {
        return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
    }
};

void TestHeadPose::projection_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("z");
    QTest::addColumn<QPointF>("expected");

    QTest::newRow("on the axis") << 0.f << 0.f << 1000.f << QPointF(320, 240);
    QTest::newRow("off the axis") << 100.f << -50.f << 500.f << QPointF(420, 190);
    QTest::newRow("behind the camera") << 100.f << 0.f << -500.f << QPointF(220, 240);
    QTest::newRow("camera plane keeps x, y") << 12.5f << -7.f << 0.f << QPointF(12.5, -7);
}

void TestHeadPose::projection()
{
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, z);
    QFETCH(QPointF, expected);

    const cv::Mat points = (cv::Mat_<float>(2, 3) << x, y, z, 0.f, 0.f, 1.f);
    const cv::Mat projected = projectToImage(points, 500, 500, 320, 240);
    QCOMPARE(projected.rows, 2);
    QCOMPARE(projected.cols, 2);
    QCOMPARE(projected.type(), CV_32F);
    QVERIFY(near(QPointF(projected.at<float>(0, 0), projected.at<float>(0, 1)), expected));
    QVERIFY(near(QPointF(projected.at<float>(1, 0), projected.at<float>(1, 1)), QPointF(320, 240)));

    // A depth that is not a number is projected, not passed through.
    const cv::Mat nan =
        (cv::Mat_<float>(1, 3) << 1.f, 1.f, std::numeric_limits<float>::quiet_NaN());
    QVERIFY(std::isnan(projectToImage(nan, 500, 500, 320, 240).at<float>(0, 0)));
}

void TestHeadPose::projectionRejectsOtherShapes()
{
    QVERIFY(projectToImage(cv::Mat(), 500, 500, 320, 240).empty());
    QVERIFY(projectToImage(cv::Mat::zeros(4, 2, CV_32F), 500, 500, 320, 240).empty());
    QVERIFY(projectToImage(cv::Mat::zeros(4, 1, CV_32FC3), 500, 500, 320, 240).empty());
    // Doubles are taken as floats.
    const cv::Mat doubles = (cv::Mat_<double>(1, 3) << 100, 0, 500);
    QCOMPARE(projectToImage(doubles, 500, 500, 320, 240).at<float>(0, 0), 420.f);
}

void TestHeadPose::frontalBox()
{
    const auto lines = headPoseBoxLines({ 0, 0, 1000, 0, 0, 0 }, 500, 500, 320, 240);
    QCOMPARE(int(lines.size()), 18);
    QVERIFY(near(vertex(lines, 0), QPointF(320, 295.56)));
    QVERIFY(near(vertex(lines, 1), QPointF(368.11, 267.78)));
    QVERIFY(near(vertex(lines, 6), QPointF(320, 285.45)));
    QVERIFY(near(QPointF(lines[0][2], lines[0][3]), QPointF(368.11, 267.78)));

    // Each edge joins its two vertices in the fixed order.
    const int ends[18][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 },  { 4, 5 },   { 5, 0 },
                              { 6, 7 }, { 7, 8 }, { 8, 9 }, { 9, 10 }, { 10, 11 }, { 11, 6 },
                              { 0, 6 }, { 1, 7 }, { 2, 8 }, { 3, 9 },  { 4, 10 },  { 5, 11 } };
    for (int e = 0; e < 18; ++e) {
        QVERIFY(near(start(lines[e]), vertex(lines, ends[e][0])));
        QVERIFY(near(QPointF(lines[e][2], lines[e][3]), vertex(lines, ends[e][1])));
    }

    // The nearer (back) hexagon comes out larger; both are centred on the axis.
    const double backRadius = QLineF(vertex(lines, 0), vertex(lines, 3)).length() / 2;
    const double frontRadius = QLineF(vertex(lines, 6), vertex(lines, 9)).length() / 2;
    QVERIFY(backRadius > frontRadius);
    QVERIFY(near(centre(lines, 0), QPointF(320, 240)));
    QVERIFY(near(centre(lines, 6), QPointF(320, 240)));
}

void TestHeadPose::boxAtTheCameraPlane()
{
    const auto lines = headPoseBoxLines({ 30, -20, 100, 0, 0, 0 }, 500, 500, 320, 240);
    QCOMPARE(int(lines.size()), 18);
    QVERIFY(near(vertex(lines, 0), QPointF(30, 80)));
    QVERIFY(near(vertex(lines, 3), QPointF(30, -120)));
}

void TestHeadPose::quarterTurnAboutZ()
{
    // Vertex 1 (s, 0.5) turns into (-0.5, s): (-50, 86.60, 900) after scale and translation.
    const auto lines = headPoseBoxLines({ 0, 0, 1000, 0, 0, float(M_PI / 2) }, 500, 500, 320, 240);
    QVERIFY(near(vertex(lines, 1), QPointF(-50 * 500 / 900.0 + 320, 86.6025 * 500 / 900.0 + 240)));
}

void TestHeadPose::boxFollowsTranslation_data()
{
    QTest::addColumn<float>("tx");
    QTest::addColumn<float>("ty");
    QTest::addColumn<float>("tz");
    QTest::newRow("right and up") << 150.f << -80.f << 900.f;
    QTest::newRow("left and down") << -200.f << 120.f << 1200.f;
    QTest::newRow("near") << 10.f << 10.f << 400.f;
}

// Without rotation each hexagon is centred on the projection of the translation moved
// 100 units along the depth axis.
void TestHeadPose::boxFollowsTranslation()
{
    QFETCH(float, tx);
    QFETCH(float, ty);
    QFETCH(float, tz);
    const auto lines = headPoseBoxLines({ tx, ty, tz, 0, 0, 0 }, 500, 500, 320, 240);
    const auto projected = [&](float z) {
        return QPointF(tx * 500 / z + 320, ty * 500 / z + 240);
    };
    QVERIFY(near(centre(lines, 0), projected(tz - 100)));
    QVERIFY(near(centre(lines, 6), projected(tz + 100)));
}

void TestHeadPose::rollTurnsTheBoxOnScreen_data()
{
    QTest::addColumn<double>("roll");
    QTest::newRow("upright") << 0.0;
    QTest::newRow("15 degrees") << qDegreesToRadians(15.0);
    QTest::newRow("-15 degrees") << qDegreesToRadians(-15.0);
    QTest::newRow("quarter") << M_PI / 2;
}

// Roll turns the box about its centre by the same angle on screen (clockwise for a
// positive roll, the image's y axis pointing down) and keeps its size.
void TestHeadPose::rollTurnsTheBoxOnScreen()
{
    QFETCH(double, roll);
    const auto lines = headPoseBoxLines({ 0, 0, 1000, 0, 0, float(roll) }, 500, 500, 320, 240);
    const QPointF axis = vertex(lines, 0) - vertex(lines, 3);
    QVERIFY(std::abs(std::atan2(-axis.x(), axis.y()) - roll) < 1e-5);
    QVERIFY(std::abs(QLineF(vertex(lines, 0), vertex(lines, 3)).length() - 2 * 55.556) < 0.01);
    QVERIFY(near(centre(lines, 0), QPointF(320, 240)));
}

void TestHeadPose::yawAndPitchShiftTheFront_data()
{
    QTest::addColumn<float>("pitch");
    QTest::addColumn<float>("yaw");
    QTest::addColumn<int>("dxSign");
    QTest::addColumn<int>("dySign");
    QTest::newRow("yaw +") << 0.f << 0.3f << 1 << 0;
    QTest::newRow("yaw -") << 0.f << -0.3f << -1 << 0;
    QTest::newRow("pitch +") << 0.3f << 0.f << 0 << -1;
    QTest::newRow("pitch -") << -0.3f << 0.f << 0 << 1;
}

// Turning the head moves the far hexagon against the near one along the turn.
void TestHeadPose::yawAndPitchShiftTheFront()
{
    QFETCH(float, pitch);
    QFETCH(float, yaw);
    QFETCH(int, dxSign);
    QFETCH(int, dySign);
    const auto lines = headPoseBoxLines({ 0, 0, 1000, pitch, yaw, 0 }, 500, 500, 320, 240);
    const QPointF shift = centre(lines, 6) - centre(lines, 0);
    const auto sign = [](double v) {
        return std::abs(v) < 0.5 ? 0 : (v > 0 ? 1 : -1);
    };
    QCOMPARE(sign(shift.x()), dxSign);
    QCOMPARE(sign(shift.y()), dySign);
}

void TestHeadPose::landmarkOverlay()
{
    FaceDetection face;
    face.success = true;
    for (int i = 0; i < 70; ++i)
        face.landmarks << QPoint(10 + (i % 10) * 20, 10 + (i / 10) * 20);
    const QImage image = landmarkOverlayImage(QSize(300, 200), face);
    QCOMPARE(image.size(), QSize(300, 200));
    QCOMPARE(image.format(), QImage::Format_RGBA8888);

    QCOMPARE(image.pixelColor(10, 10), QColor(255, 255, 255)); // point 0, inside
    QCOMPARE(image.pixelColor(14, 10), QColor(0x11, 0x55, 0x99)); // point 0, its outline
    QCOMPARE(image.pixelColor(150, 130), QColor(255, 255, 255)); // point 67
    QCOMPARE(image.pixelColor(10, 150).alpha(), 0); // point 68 is not drawn
    QCOMPARE(image.pixelColor(30, 150).alpha(), 0); // nor 69
    QCOMPARE(image.pixelColor(20, 20).alpha(), 0); // between points

    // Fewer landmarks than 68: those there are.
    face.landmarks = { QPoint(50, 50) };
    QCOMPARE(landmarkOverlayImage(QSize(100, 100), face).pixelColor(50, 50), QColor(Qt::white));
}

void TestHeadPose::landmarkOverlayWithoutFace()
{
    FaceDetection face;
    face.landmarks = { QPoint(50, 50), QPoint(60, 60) };
    const QImage image = landmarkOverlayImage(QSize(120, 90), face);
    QCOMPARE(image.size(), QSize(120, 90));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);

    face.success = true;
    QVERIFY(landmarkOverlayImage(QSize(0, 0), face).isNull());
}

QTEST_GUILESS_MAIN(TestHeadPose)
#include "tst_headpose.moc"
