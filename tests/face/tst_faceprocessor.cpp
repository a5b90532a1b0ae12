/*
 * Tests FaceProcessor on photographs, clips and computed points. detectSingle() takes unrelated
 * pictures, while detect() takes timestamps and follows a face through a sequence; forEachFrame()
 * and sequencePass() feed it frames in order, as a video would. The checks cover detection, head
 * pose, AU values, calibration on a neutral photograph, adaptation to a person during a clip and
 * processors running on several threads. A processor carries state from call to call, so tests
 * make their own, and the order of calls within a test is part of what it checks.
 */
#include "auestimator.h"
#include "facemodel.h"
#include "faceprocessor.h"
#include "klist.h"
#include "landmarkmodel.h"
#include "testsupport.h"

#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <functional>

// Lets a cv::Mat travel inside a QVariant, which the data tables with image columns need.
Q_DECLARE_METATYPE(cv::Mat)

namespace {

// imread() gives an empty image for a file it can't read, so a missing fixture shows up as a
// photograph without a face.
cv::Mat photo(const QString &name)
{
    return cv::imread(testsupport::fixture(QStringLiteral("faces/") + name).toStdString());
}

// Runs one processor over every frame of a clip, as a video pass does.
void forEachFrame(const QString &clip, const std::function<void(int, const FaceDetection &)> &check)
{
    cv::VideoCapture capture(testsupport::fixture(QStringLiteral("clips/") + clip).toStdString());
    // On failure QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller goes on without having seen a frame.
    QVERIFY(capture.isOpened());
    const double fps = capture.get(cv::CAP_PROP_FPS);
    FaceProcessor processor;
    cv::Mat frame;
    // Timestamps are in milliseconds from 0: at 25 frames a second frame 3 is at 120. They have to
    // keep rising, as a step back starts a new sequence and the processor would stop following the
    // face.
    for (int i = 0; capture.read(frame); ++i)
        check(i, processor.detect(frame, qint64(1000.0 / fps * i)));
}

// What a processor new at the call finds in the frames, taken as a sequence: per frame the
// confidence and the points, then the whole-frame searches it made.
QStringList sequencePass(const std::vector<cv::Mat> &frames)
{
    FaceProcessor processor;
    QStringList lines;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FaceDetection face = processor.detect(frames[i], qint64(40 * i));
        // Seventeen significant digits tell any two doubles apart, so equal lines mean equal
        // confidences and not just close ones.
        QStringList fields { QString::number(face.confidence, 'g', 17) };
        for (const QPoint &p : face.landmarks)
            fields << QString::number(p.x()) << QString::number(p.y());
        lines << fields.join(QLatin1Char(' '));
    }
    // The search count is compared too, so a pass that lost the face and found it again at the
    // same points still differs.
    lines << QString::number(processor.wholeFrameSearches());
    return lines;
}

// A missing AU gives -1, which can't pass a check for a strong value.
int normed(const FaceDetection &face, FaceProcessor::AUName au)
{
    return face.auNormed.value(au, -1);
}

} // namespace

class TestFaceProcessor : public QObject
{
    Q_OBJECT

private slots:
    void recordAndList();
    void auNames();
    void framesWithoutFace_data();
    void framesWithoutFace();
    void clipFaces_data();
    void clipFaces();
    void rollOnClip();
    void mirrorFlipsYaw();
    void poseIgnoresSurroundings_data();
    void poseIgnoresSurroundings();
    void measuresOfPhoto();
    void measuresIgnoreTheTurn_data();
    void measuresIgnoreTheTurn();
    void alignedFace();
    void oneModelPerProcess();
    void processorsOnThreads();
    void neutralPhotosAreQuiet_data();
    void neutralPhotosAreQuiet();
    void expressions_data();
    void expressions();
    void sequenceAdaptsToPerson();
    void expressionsOfClip();
    void timestampStartsSequence();
    void calibrationLastsAcrossSequences();
    void pixelFormats_data();
    void pixelFormats();
};

void TestFaceProcessor::recordAndList()
{
    QVERIFY(QMetaType::type("FaceDetection") != QMetaType::UnknownType);
    FaceDetection face;
    face.headRotation = QVector3D(float(M_PI / 6), float(-M_PI / 4), 0.0f);
    const QVector3D degrees = face.headPositionAnglesDegrees();
    QVERIFY(qAbs(degrees.x() - 30.0f) < 1e-3f);
    QVERIFY(qAbs(degrees.y() + 45.0f) < 1e-3f);
    // Limits are in degrees and apply to the size of the angle: -45 passes 45.01 and fails 44.9. A
    // roll of 0 passes a limit of 0.0, so the limit itself is allowed.
    QVERIFY(face.isAngleInRange(30.01, 45.01, 0.0));
    QVERIFY(!face.isAngleInRange(29.9, 45.01, 0.0));
    QVERIFY(!face.isAngleInRange(30.01, 44.9, 0.0));

    // A copy crosses a queued connection intact.
    const QVariant carried = QVariant::fromValue(face);
    QCOMPARE(carried.value<FaceDetection>().headRotation, face.headRotation);

    KList<int> list { 1, 2 };
    QCOMPARE(list.at(1), 2);
    QTest::ignoreMessage(QtDebugMsg, "[5] index of out range 2");
    // A read out of range logs the index and the size, then gives a default value, 0 for int. The
    // expected message has to be announced before the access that causes it.
    QCOMPARE(list.at(5), 0);
    QTest::ignoreMessage(QtDebugMsg, "[-1] index of out range 2");
    // A write out of range is logged and must leave the list at its two elements.
    list[-1] = 7;
    QCOMPARE(list.size(), 2);
}

void TestFaceProcessor::auNames()
{
    const QStringList expected = { "AU01", "AU02", "AU04", "AU05", "AU06", "AU07",
                                   "AU09", "AU10", "AU12", "AU14", "AU15", "AU17",
                                   "AU20", "AU23", "AU25", "AU26", "AU28", "AU45" };
    const QMap<QString, int> names = FaceProcessor::AUNames();
    // QMap returns its keys sorted, so the list is in alphabetical order. The loop below then
    // requires the enum to follow the same order: "AU04" is third and has the value 2.
    QCOMPARE(names.keys(), expected);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(names.value(expected.at(i)), i);
    const QMap<int, QString> descriptions = FaceProcessor::AUDescriptions();
    QCOMPARE(descriptions.size(), 18);
    QCOMPARE(descriptions.value(FaceProcessor::AU01), QStringLiteral("Inner brow raiser"));
    QCOMPARE(descriptions.value(FaceProcessor::AU45), QStringLiteral("Blink"));
}

void TestFaceProcessor::framesWithoutFace_data()
{
    QTest::addColumn<cv::Mat>("frame");
    QTest::newRow("empty") << cv::Mat();
    QTest::newRow("grey") << cv::Mat(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    QTest::newRow("black one channel") << cv::Mat(480, 640, CV_8UC1, cv::Scalar(0));
    cv::Mat noise(480, 640, CV_8UC3);
    cv::randu(noise, 0, 255);
    QTest::newRow("noise") << noise;
    // This row and the next give layouts other than the usual 8-bit grey or colour; they must end
    // as "no face" and not as an OpenCV exception.
    QTest::newRow("two channels") << cv::Mat(100, 100, CV_8UC2, cv::Scalar(10, 200));
    QTest::newRow("float") << cv::Mat(480, 640, CV_32FC3, cv::Scalar(0.5, 0.5, 0.5));
    QTest::newRow("tiny") << cv::Mat(3, 2, CV_8UC3, cv::Scalar(1, 2, 3));
}

void TestFaceProcessor::framesWithoutFace()
{
    QFETCH(cv::Mat, frame);
    FaceProcessor processor;
    // A face first, so the processor follows one when the faceless frame arrives.
    QVERIFY(processor.detect(photo("b_neutral.jpg"), 0).success);
    const FaceDetection face = processor.detect(frame, 40);
    QVERIFY(!face.success);
    // The timestamp is filled in even when no face is found, so a caller can still place the
    // result in time.
    QCOMPARE(face.timestamp, qint64(40));
    QVERIFY(face.landmarks.isEmpty());
    // The crop of the photograph before must be gone, or a caller would take it for this frame's
    // face.
    QVERIFY(processor.getLastAlignedFace().empty());
    QVERIFY(!processor.detectSingle(frame).success);
}

void TestFaceProcessor::clipFaces_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("firstWithout"); // frames from here on have no face
    QTest::newRow("expressions") << "a-expressions.mp4" << 225;
    QTest::newRow("roll") << "c-roll.avi" << 200;
    QTest::newRow("two in turn") << "b-neutral-happy.mkv" << 360;
    QTest::newRow("test pattern") << "noface.mp4" << 0;
}

void TestFaceProcessor::clipFaces()
{
    QFETCH(QString, clip);
    QFETCH(int, firstWithout);
    int frames = 0;
    // Bad frames are collected and judged after the clip, because a QVERIFY inside the callback
    // would leave just that one call and the next frame would follow.
    QList<int> wrong;
    // For "a-expressions.mp4", with 225 as the limit, frames 0-224 need a face, 225 and 226 may go
    // either way, and from 227 on a face is wrong.
    forEachFrame(clip, [&](int i, const FaceDetection &face) {
        ++frames;
        // The last cross-faded frames into the grey tail may still show a trace of a face.
        if (face.success != (i < firstWithout) && !(i >= firstWithout && i < firstWithout + 2))
            wrong << i;
        // A found face must be complete: 68 outline points plus two pupils, and a value for each
        // of the 18 AUs. Other tests index into these without checking.
        if (face.success && (face.landmarks.size() != 70 || face.auNormed.size() != 18))
            wrong << i;
    });
    QVERIFY(frames > 0);
    QVERIFY2(wrong.isEmpty(),
             qPrintable(QStringLiteral("frames %1 of %2")
                            .arg(QString::number(wrong.value(0)), QString::number(wrong.size()))));
}

void TestFaceProcessor::rollOnClip()
{
    QList<int> wrong;
    forEachFrame(QStringLiteral("c-roll.avi"), [&](int i, const FaceDetection &face) {
        // ffmpeg turned the head clockwise on screen in 50-99 and counter-clockwise in 100-149;
        // clockwise on screen is a positive roll (the image's y axis points down).
        const double expected = (i >= 50 && i < 100) ? 15.0 : (i >= 100 && i < 150) ? -15.0 : 0.0;
        const double roll = face.headPositionAnglesDegrees().z();
        // A frame without a face counts as wrong too, so a lost head can't pass as a roll of 0 in
        // the upright parts.
        if (!face.success || qAbs(roll - expected) > 3.0) {
            qInfo() << "frame" << i << "roll" << roll;
            wrong << i;
        }
    });
    QVERIFY(wrong.isEmpty());
}

void TestFaceProcessor::mirrorFlipsYaw()
{
    for (const char *name : { "a_neutral.jpg", "b_neutral.jpg", "c_happy.jpg" }) {
        const cv::Mat image = photo(name);
        cv::Mat mirrored;
        // Flip code 1 swaps left and right. The mirrored head must turn the other way by the same
        // amount while its pitch stays as it was.
        cv::flip(image, mirrored, 1);
        FaceProcessor processor;
        const QVector3D angles = processor.detectSingle(image).headPositionAnglesDegrees();
        const QVector3D flipped = processor.detectSingle(mirrored).headPositionAnglesDegrees();
        // The head has to be turned by more than the 3 degrees of tolerance, or noise around zero
        // could decide the sign test below.
        QVERIFY2(qAbs(angles.y()) > 3.0f, name);
        QVERIFY2(angles.y() * flipped.y() < 0, name);
        QVERIFY2(qAbs(angles.y() + flipped.y()) < 3.0f, name);
        QVERIFY2(qAbs(angles.x() - flipped.x()) < 3.0f, name);
    }
}

void TestFaceProcessor::poseIgnoresSurroundings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("bottom");
    for (const char *name : { "a_happy.jpg", "b_neutral.jpg", "c_surprise.jpg" }) {
        // Padding all round keeps the face in the middle of a larger image, while padding at the
        // right and bottom moves it off centre. A camera derived from the image size would show up
        // as a different pose in one or both.
        QTest::addRow("%s padded", name) << name << 350 << 350 << 350 << 350;
        QTest::addRow("%s padded on one side", name) << name << 0 << 0 << 350 << 350;
    }
}

void TestFaceProcessor::poseIgnoresSurroundings()
{
    // The same face with more image around it is the same pose: the camera must not be
    // guessed from the image size. (The detector's box, and with it the landmarks, can move
    // by a pixel in a larger image, which some faces turn into a degree or two.)
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, right);
    QFETCH(int, bottom);
    const cv::Mat image = photo(name);
    cv::Mat padded;
    cv::copyMakeBorder(image, padded, top, bottom, left, right, cv::BORDER_CONSTANT,
                       cv::Scalar::all(128));
    FaceProcessor processor;
    const FaceDetection plain = processor.detectSingle(image);
    const FaceDetection wide = processor.detectSingle(padded);
    // Checked before the angles are compared, since two failed detections could agree with each
    // other.
    QVERIFY(plain.success && wide.success);
    const QVector3D a = plain.headPositionAnglesDegrees();
    const QVector3D b = wide.headPositionAnglesDegrees();
    for (int axis = 0; axis < 3; ++axis)
        QVERIFY2(
            qAbs(a[axis] - b[axis]) < 2.0f,
            qPrintable(QStringLiteral("%1: %2 against %3").arg(axis).arg(a[axis]).arg(b[axis])));
    QVERIFY(qAbs(a.x()) < 20.0f); // frontal photographs
}

void TestFaceProcessor::measuresOfPhoto()
{
    FaceProcessor processor;
    const cv::Mat image = photo("c_neutral.jpg");
    const FaceDetection face = processor.detectSingle(image);
    QVERIFY(face.success);
    QVERIFY(face.confidence > 0.0 && face.confidence <= 1.0);
    QCOMPARE(face.landmarks.size(), 70);
    // The chin of a tightly cropped photo may lie a little beyond its edge.
    const QRect near(-image.cols / 5, -image.rows / 5, image.cols * 7 / 5, image.rows * 7 / 5);
    for (const QPoint &p : face.landmarks)
        QVERIFY(near.contains(p));

    // Each pupil lies inside its eye contour.
    for (int eye = 0; eye < 2; ++eye) {
        std::vector<cv::Point> contour;
        // Eye 0 has contour points 36-41 with pupil 68, and eye 1 has 42-47 with pupil 69.
        for (int i = 36 + 6 * eye; i < 42 + 6 * eye; ++i)
            contour.emplace_back(face.landmarks.at(i).x(), face.landmarks.at(i).y());
        const QPoint pupil = face.landmarks.at(68 + eye);
        // The test returns a negative number outside the contour and 0 on its edge, so a pupil on
        // the lid still passes.
        QVERIFY(cv::pointPolygonTest(contour, cv::Point2f(pupil.x(), pupil.y()), false) >= 0);
    }

    // A frontal head in front of the camera, at a plausible distance for a 350-pixel face.
    QVERIFY(face.isAngleInRange(15, 15, 10));
    QVERIFY(face.headTranslation.z() > 100 && face.headTranslation.z() < 1000);
    // The head's z is positive, so that axis runs from the camera into the scene and a gaze
    // towards the camera has a negative z.
    for (const QVector3D &gaze : { face.gazeLeft, face.gazeRight }) {
        QVERIFY(qAbs(gaze.length() - 1.0f) < 1e-3f);
        // For a unit vector, -0.8 allows about 37 degrees away from the axis.
        QVERIFY(gaze.z() < -0.8f); // looking towards the camera
    }
    QVERIFY(qAbs(face.gazeAngle.x()) < 0.5f && qAbs(face.gazeAngle.y()) < 0.5f);
    QCOMPARE(face.auIntensities.size(), 18);
    QCOMPARE(face.auPresences.size(), 18);
}

void TestFaceProcessor::measuresIgnoreTheTurn_data()
{
    QTest::addColumn<double>("pitch");
    QTest::addColumn<double>("yaw");
    QTest::addColumn<double>("roll");
    QTest::newRow("frontal") << 0.0 << 0.0 << 0.0;
    QTest::newRow("turned left") << 0.0 << -25.0 << 0.0;
    QTest::newRow("turned right") << 0.0 << 25.0 << 0.0;
    QTest::newRow("looking up") << -15.0 << 0.0 << 0.0;
    QTest::newRow("looking down") << 15.0 << 0.0 << 0.0;
    QTest::newRow("tilted") << 0.0 << 0.0 << 20.0;
    QTest::newRow("all three") << 10.0 << 20.0 << -8.0;
}

// The mean face, with and without raised mouth corners, seen turned by a camera a metre away:
// with the turn taken out, every measure is the frontal face's, so a turned head neither
// shows nor hides an AU.
void TestFaceProcessor::measuresIgnoreTheTurn()
{
    QFETCH(double, pitch);
    QFETCH(double, yaw);
    QFETCH(double, roll);
    // Takes degrees and multiplies as rx * ry * rz, so a point is rolled first, then turned by the
    // yaw and last by the pitch. Zero angles give the identity, which the frontal reference uses.
    auto rotation = [](double x, double y, double z) {
        const double a = x * M_PI / 180, b = y * M_PI / 180, c = z * M_PI / 180;
        const cv::Matx33d rx(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a));
        const cv::Matx33d ry(std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b));
        const cv::Matx33d rz(std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1);
        return rx * ry * rz;
    };
    auto image = [](const cv::Matx33d &r, bool smiling) {
        std::vector<cv::Point2f> points;
        for (size_t i = 0; i < FaceModel::points3d().size(); ++i) {
            cv::Point3f p = FaceModel::points3d()[i];
            // Corners 48 and 54 move 2 outwards and 3 up in the head's own axes, before the
            // rotation, so the smile turns along with the head.
            if (smiling && (i == 48 || i == 54))
                p += cv::Point3f(i == 48 ? -2.0f : 2.0f, -3.0f, 0.0f);
            const cv::Vec3d x = r * cv::Vec3d(p.x, p.y, p.z) + cv::Vec3d(0, 0, 1000);
            // A pinhole camera with a focal length of 1000 and its centre at (320, 240). A point
            // 50 to the side at depth 1000 lands at 320 + 1000 * 50 / 1000 = 370; nearer points
            // spread further, which gives the perspective the measures have to undo.
            points.emplace_back(float(320 + 1000 * x[0] / x[2]), float(240 + 1000 * x[1] / x[2]));
        }
        return points;
    };
    for (bool smiling : { false, true }) {
        const AuEstimator::Measures frontal =
            AuEstimator::measure(image(rotation(0, 0, 0), smiling));
        const AuEstimator::Measures turned =
            AuEstimator::measure(image(rotation(pitch, yaw, roll), smiling));
        for (int m = 0; m < AuEstimator::measureCount; ++m) {
            QVERIFY2(std::abs(turned[size_t(m)] - frontal[size_t(m)]) < 0.3f,
                     qPrintable(QStringLiteral("measure %1: %2 against %3")
                                    .arg(m)
                                    .arg(double(turned[size_t(m)]))
                                    .arg(double(frontal[size_t(m)]))));
        }
        // The turned face is set against a frontal face without the smile. AU12 must pass 3.0 when
        // the corners are raised and stay at or below it when they aren't, so a turn can neither
        // hide a smile nor make one.
        const auto smile = AuEstimator::displacements(
            turned, AuEstimator::measure(image(rotation(0, 0, 0), false)));
        QCOMPARE(smile[FaceProcessor::AU12] > 3.0, smiling);
    }
}

void TestFaceProcessor::alignedFace()
{
    FaceProcessor processor;
    QVERIFY(processor.getLastAlignedFace().empty());
    QVERIFY(processor.detect(photo("a_happy.jpg"), 0).success);
    const cv::Mat first = processor.getLastAlignedFace();
    const cv::Mat second = processor.getLastAlignedFace();
    QCOMPARE(first.cols, 160);
    QCOMPARE(first.rows, 160);
    QCOMPARE(first.type(), CV_8UC3);
    // Two calls return equal pixels in separate buffers, so drawing into one crop leaves the other
    // as it was.
    QVERIFY(first.data != second.data);
    QVERIFY(cv::norm(first, second) == 0.0);

    // A roll of the photo gives about the same upright crop.
    const cv::Mat image = photo("a_happy.jpg");
    cv::Mat rolled;
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(175, 175), 12, 1.0);
    // The replicated border fills the corners that the turn leaves empty; a constant fill would
    // put hard edges around the face.
    cv::warpAffine(image, rolled, turn, image.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    QVERIFY(processor.detectSingle(rolled).success);
    cv::Mat a, b;
    cv::cvtColor(first, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(processor.getLastAlignedFace(), b, cv::COLOR_BGR2GRAY);
    // Just the middle 80 by 80 of the 160-pixel crops is compared, away from the margin where the
    // repeated border may show. The L1 norm divided by 6400 is the mean grey difference per pixel.
    const cv::Rect centre(40, 40, 80, 80);
    QVERIFY(cv::norm(a(centre), b(centre), cv::NORM_L1) / centre.area() < 20.0);

    QVERIFY(!processor.detect(cv::Mat(), 40).success);
    QVERIFY(processor.getLastAlignedFace().empty());
}

void TestFaceProcessor::oneModelPerProcess()
{
    std::vector<std::unique_ptr<FaceProcessor>> processors;
    for (int i = 0; i < 4; ++i)
        processors.emplace_back(new FaceProcessor);
    // The count belongs to the process, so it also covers processors that earlier tests made. It
    // stays at 1 only while they share a single model.
    QCOMPARE(LandmarkModel::loadCount(), 1);
    const auto model = LandmarkModel::shared();
    QVERIFY(model);
    QCOMPARE(model->pointCount(), 68);
    // Four processors and the local pointer make at least five owners.
    QVERIFY(model.use_count() >= 5);
    for (auto &processor : processors)
        QVERIFY(processor->detectSingle(photo("b_happy.jpg")).success);
}

void TestFaceProcessor::processorsOnThreads()
{
    cv::VideoCapture capture(
        testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")).toStdString());
    std::vector<cv::Mat> frames;
    cv::Mat frame;
    // The size is tested first, so no frame beyond the thirtieth is read. The clone is needed
    // because the capture may reuse its buffer for the next frame.
    while (frames.size() < 30 && capture.read(frame))
        frames.push_back(frame.clone());
    QCOMPARE(int(frames.size()), 30);
    const QStringList alone = sequencePass(frames);
    // A line of just "0" would be a confidence of zero and no points, and matching such passes
    // would prove little.
    QVERIFY(alone.first() != QLatin1String("0"));

    // The batch makes a processor per video, each on a thread of its own, at the same time.
    std::vector<QStringList> results(4);
    std::vector<std::unique_ptr<QThread>> threads;
    // A thread writes to its own element of results, and the vector isn't resized while they run,
    // so the references stay valid. The frames are shared and must only be read.
    for (QStringList &result : results)
        threads.emplace_back(
            QThread::create([&frames, &result] { result = sequencePass(frames); }));
    for (auto &thread : threads)
        thread->start();
    // The results may be read only after this wait, as until then a thread could still be writing
    // its list.
    for (auto &thread : threads)
        QVERIFY(thread->wait(120000));
    for (const QStringList &result : results)
        QCOMPARE(result, alone);
    // Nothing a processor followed carries over to one made after it.
    QCOMPARE(sequencePass(frames), alone);
}

void TestFaceProcessor::neutralPhotosAreQuiet_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : { "a_neutral.jpg", "b_neutral.jpg", "c_neutral.jpg" })
        QTest::newRow(name) << name;
}

void TestFaceProcessor::neutralPhotosAreQuiet()
{
    QFETCH(QString, name);
    FaceProcessor processor;
    const FaceDetection face = processor.detectSingle(photo(name));
    QVERIFY(face.success);
    // In these tests an AU below 15 counts as quiet and one from 30 up as shown; the gap keeps
    // small changes from crossing from one to the other.
    for (int i = 0; i < FaceProcessor::auCount; ++i)
        QVERIFY2(face.auNormed.at(i) < 15, qPrintable(FaceProcessor::AUNames().key(i)));
    // Within the limits the neutral-frame search and the AU rules use.
    QVERIFY(face.isAngleInRange(20, 20, 20));
}

void TestFaceProcessor::expressions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("neutral"); // the person's neutral photo, or none
    QTest::addColumn<QList<int>>("aus"); // at least one of these reaches 30
    const QList<int> smile { FaceProcessor::AU12 };
    const QList<int> surprise { FaceProcessor::AU05, FaceProcessor::AU26 };
    const QList<int> frown { FaceProcessor::AU04 };
    // The smile is tested both with and without the person's neutral photograph, while the anger
    // rows below are tested calibrated only.
    for (const char *person : { "a", "b", "c" }) {
        const QString neutral = QStringLiteral("%1_neutral.jpg").arg(person);
        const QString happy = QStringLiteral("%1_happy.jpg").arg(person);
        QTest::newRow(qPrintable(happy)) << happy << QString() << smile;
        QTest::newRow(qPrintable(happy + " calibrated")) << happy << neutral << smile;
    }
    QTest::newRow("c_surprise.jpg") << "c_surprise.jpg" << QString() << surprise;
    QTest::newRow("c_surprise.jpg calibrated") << "c_surprise.jpg"
                                               << "c_neutral.jpg" << surprise;
    QTest::newRow("a_anger.jpg calibrated") << "a_anger.jpg"
                                            << "a_neutral.jpg" << frown;
    QTest::newRow("b_anger.jpg calibrated") << "b_anger.jpg"
                                            << "b_neutral.jpg" << frown;
}

void TestFaceProcessor::expressions()
{
    QFETCH(QString, name);
    QFETCH(QString, neutral);
    QFETCH(QList<int>, aus);
    FaceProcessor processor;
    // An empty name marks an uncalibrated run. Calibration must come before the detection, whose
    // values are set against it.
    if (!neutral.isEmpty())
        QVERIFY(processor.calibrateNeutral(photo(neutral)));
    const FaceDetection face = processor.detectSingle(photo(name));
    QVERIFY(face.success);
    // The strongest of the listed AUs decides, so for surprise either AU05 or AU26 may reach 30.
    int strongest = 0;
    for (int au : aus)
        strongest = qMax(strongest, face.auNormed.at(au));
    QVERIFY2(strongest >= 30, qPrintable(QString::number(strongest)));
    if (!neutral.isEmpty()) {
        // The neutral photo itself reads as quiet against itself.
        const FaceDetection calm = processor.detectSingle(photo(neutral));
        for (int value : calm.auNormed)
            QVERIFY(value < 15);
    }
}

void TestFaceProcessor::sequenceAdaptsToPerson()
{
    // 0-179 neutral, 180-359 happy: the smile stands out against the person's own baseline.
    double neutralSmile = 0, happySmile = 0;
    int neutralFrames = 0, happyFrames = 0, loudNeutral = 0;
    forEachFrame(QStringLiteral("b-neutral-happy.mkv"), [&](int i, const FaceDetection &face) {
        if (!face.success)
            return;
        // Frames 180 to 189 go into neither average, so the change from one face to the other
        // doesn't blur them.
        if (i < 180) {
            neutralSmile += normed(face, FaceProcessor::AU12);
            ++neutralFrames;
            // The comparison adds 1 for a frame in which at least one AU reaches 15. Of 180
            // neutral frames, fewer than 18 may do so.
            loudNeutral += *std::max_element(face.auNormed.begin(), face.auNormed.end()) >= 15;
        } else if (i >= 190) {
            happySmile += normed(face, FaceProcessor::AU12);
            ++happyFrames;
        }
    });
    // Comes before the averages because it also rules out a division by zero.
    QVERIFY(neutralFrames > 150 && happyFrames > 150);
    QVERIFY(loudNeutral < neutralFrames / 10);
    QVERIFY(happySmile / happyFrames >= 30);
    QVERIFY(happySmile / happyFrames > neutralSmile / neutralFrames + 25);
}

void TestFaceProcessor::expressionsOfClip()
{
    // 0-74 neutral, 100-149 happy, 175-224 anger, all of one person: against her own neutral
    // face, learnt from the first frames, the smile and the frown stand out.
    QVector<double> sums(3 * FaceProcessor::auCount);
    QVector<int> counts(3);
    forEachFrame(QStringLiteral("a-expressions.mp4"), [&](int i, const FaceDetection &face) {
        // Frames 75-99 and 150-174, between the three parts, get -1 and are left out, so the
        // changes of expression don't count.
        const int part = i < 75 ? 0 : (i >= 100 && i < 150) ? 1 : (i >= 175 && i < 225) ? 2 : -1;
        if (part < 0 || !face.success)
            return;
        ++counts[part];
        // The sums lie in one row per part: with 18 AUs, AU12, whose index is 8, of part 1 is at
        // 18 + 8 = 26. mean() below uses the same formula, so the two have to change together.
        for (int au = 0; au < FaceProcessor::auCount; ++au)
            sums[part * FaceProcessor::auCount + au] += face.auNormed.at(au);
    });
    // The exact counts demand a face in each frame of the three parts, and they keep mean() from
    // dividing by zero.
    QCOMPARE(counts, QVector<int>({ 75, 50, 50 }));
    auto mean = [&](int part, int au) {
        return sums[part * FaceProcessor::auCount + au] / counts[part];
    };
    for (int au = 0; au < FaceProcessor::auCount; ++au)
        QVERIFY2(mean(0, au) < 15, qPrintable(FaceProcessor::AUNames().key(au)));
    QVERIFY(mean(1, FaceProcessor::AU12) >= 30);
    QVERIFY(mean(2, FaceProcessor::AU04) >= 30);
    // The smile has to fade again in the angry part, so the baseline learnt at the start must
    // still hold late in the clip.
    QVERIFY(mean(2, FaceProcessor::AU12) < 30);
}

void TestFaceProcessor::timestampStartsSequence()
{
    FaceProcessor processor;
    const cv::Mat face = photo("c_neutral.jpg");
    QVERIFY(processor.detect(face, 0).success);
    QVERIFY(processor.detect(face, 40).success);
    QVERIFY(processor.detect(face, 80).success);
    // The face is followed: one search of the whole frame so far.
    QCOMPARE(processor.wholeFrameSearches(), 1);
    // Going from 80 back to 0 ends the sequence, so the processor gives up the position it
    // followed and searches the whole frame a second time.
    QVERIFY(processor.detect(face, 0).success);
    QCOMPARE(processor.wholeFrameSearches(), 2);
    QVERIFY(processor.detect(face, 40).success);
    // The 40 before it continued from 0 without a search; 20 is less than 40 and brings the third.
    QVERIFY(processor.detect(face, 20).success); // back in time: another source
    QCOMPARE(processor.wholeFrameSearches(), 3);
}

void TestFaceProcessor::calibrationLastsAcrossSequences()
{
    FaceProcessor processor;
    QVERIFY(processor.calibrateNeutral(photo("a_neutral.jpg")));
    // A picture without a face is refused, and the calibration made before it has to survive,
    // since the loop below relies on it.
    QVERIFY(!processor.calibrateNeutral(cv::Mat(100, 100, CV_8UC3, cv::Scalar(9, 9, 9))));
    // The second 0 starts a new sequence. What was learnt from frames may go then, but the
    // calibration must not.
    for (qint64 timestamp : { 0, 40, 0 }) {
        const FaceDetection face = processor.detect(photo("a_anger.jpg"), timestamp);
        QVERIFY(face.success);
        QVERIFY(face.auNormed.at(FaceProcessor::AU04) >= 30);
    }
}

void TestFaceProcessor::pixelFormats_data()
{
    const cv::Mat colour = photo("b_happy.jpg");
    QTest::addColumn<cv::Mat>("image");
    cv::Mat grey, bgra, wide, unit;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
    // A factor of 257 maps 255 to 65535, so the picture fills the whole 16-bit range.
    colour.convertTo(wide, CV_16UC3, 257.0);
    colour.convertTo(unit, CV_32FC3, 1.0 / 255.0);
    QTest::newRow("grey") << grey;
    QTest::newRow("bgra") << bgra;
    QTest::newRow("16 bits") << wide;
    QTest::newRow("float 0 to 1") << unit;
    // A view into a larger frame: rows are not contiguous.
    cv::Mat canvas(600, 800, CV_8UC3, cv::Scalar(90, 90, 90));
    colour.copyTo(canvas(cv::Rect(300, 100, colour.cols, colour.rows)));
    // The view starts 50 pixels left of and above the photograph, and its rows still lie 800 * 3 =
    // 2400 bytes apart, so code that assumes packed rows would see a sheared face. The row shares
    // the canvas's pixels by reference count, which keeps them alive after this function returns.
    QTest::newRow("view") << canvas(cv::Rect(250, 50, 450, 450));
}

void TestFaceProcessor::pixelFormats()
{
    QFETCH(cv::Mat, image);
    FaceProcessor processor;
    const FaceDetection face = processor.detectSingle(image);
    QVERIFY(face.success);
    // The smile must reach the same level in each format, so a conversion that darkens or cuts the
    // values fails here even if the face is still found.
    QVERIFY(face.auNormed.at(FaceProcessor::AU12) >= 30);
}

QTEST_GUILESS_MAIN(TestFaceProcessor)
#include "tst_faceprocessor.moc"
