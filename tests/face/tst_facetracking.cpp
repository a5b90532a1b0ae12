#include "faceprocessor.h"
#include "landmarkmodel.h"
#include "testsupport.h"

#include <QtTest>

#include <opencv2/videoio.hpp>

#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <functional>

namespace {

// Every tenth frame of a clip is kept in the landmark references: enough to catch a point
// that moves, small enough to keep in the source tree.
constexpr int referenceStep = 10;

QString referencePath(const QString &clip)
{
    return QStringLiteral(SORVEX_SOURCE_DIR "/tests/face/data/") + clip + QStringLiteral(".txt");
}

// One line per kept frame: its number, then "-" for no face or the 68 points as x y pairs.
QString landmarkLine(int frame, const FaceDetection &face)
{
    QStringList fields { QString::number(frame) };
    if (!face.success)
        fields << QStringLiteral("-");
    for (int i = 0; face.success && i < 68; ++i)
        fields << QString::number(face.landmarks.at(i).x())
               << QString::number(face.landmarks.at(i).y());
    return fields.join(QLatin1Char(' '));
}

bool forEachFrame(const QString &path, const std::function<void(int, const cv::Mat &)> &visit)
{
    cv::VideoCapture capture(path.toStdString());
    if (!capture.isOpened())
        return false;
    cv::Mat frame;
    for (int i = 0; capture.read(frame); ++i)
        visit(i, frame);
    return true;
}

// The frames in which the face processor finds a face, in a single pass as a video job makes it.
QVector<bool> processorFaces(const QString &path, QStringList *landmarks = nullptr)
{
    QVector<bool> found;
    FaceProcessor processor;
    const double fps = cv::VideoCapture(path.toStdString()).get(cv::CAP_PROP_FPS);
    forEachFrame(path, [&](int i, const cv::Mat &frame) {
        const FaceDetection face = processor.detect(frame, qint64(1000.0 / fps * i));
        found << face.success;
        if (landmarks && i % referenceStep == 0)
            *landmarks << landmarkLine(i, face);
    });
    return found;
}

// What dlib's detector finds searching every whole colour frame afresh.
QVector<bool> naiveFaces(const QString &path)
{
    QVector<bool> found;
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    forEachFrame(path, [&](int, const cv::Mat &frame) {
        found << !detector(dlib::cv_image<dlib::bgr_pixel>(frame)).empty();
    });
    return found;
}

QString differences(const QVector<bool> &ours, const QVector<bool> &naive)
{
    QStringList frames;
    for (int i = 0; i < qMin(ours.size(), naive.size()); ++i) {
        if (ours.at(i) != naive.at(i))
            frames << QString::number(i) + (ours.at(i) ? QStringLiteral("+") : QStringLiteral("-"));
    }
    return frames.join(QLatin1Char(' '));
}

} // namespace

class TestFaceTracking : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void landmarksAsRecorded_data();
    void landmarksAsRecorded();
    void facesAsNaiveSearch_data();
    void facesAsNaiveSearch();
    void unreadableModels_data();
    void unreadableModels();
    void fitOnOddInput();

private:
    QTemporaryDir m_dir;
};

void TestFaceTracking::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A face that slides in from the left after 3 s, rests, and leaves to the right, over a
    // moving test pattern: the frames where it is cut by the edge are the hard ones, and the
    // pattern keeps the frames without it from looking blank.
    const QString x = QStringLiteral("if(lt(t,3),-400,if(lt(t,4.5),-330+(t-3)*313,"
                                     "if(lt(t,5.5),140,140+(t-5.5)*340)))");
    QString errors;
    QVERIFY2(testsupport::runFfmpeg(
                 { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=640x480:rate=25:duration=8"), QStringLiteral("-i"),
                   testsupport::fixture("faces/b_neutral.jpg"), QStringLiteral("-filter_complex"),
                   QStringLiteral("[1]scale=330:330,setsar=1[f];[0][f]overlay=x='%1':y=70,"
                                  "format=yuv420p")
                       .arg(x),
                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-crf"),
                   QStringLiteral("18"), m_dir.filePath(QStringLiteral("slide.mp4")) },
                 &errors),
             qPrintable(errors));
}

void TestFaceTracking::landmarksAsRecorded_data()
{
    QTest::addColumn<QString>("clip");
    QTest::newRow("expressions") << "a-expressions.mp4";
    QTest::newRow("roll") << "c-roll.avi";
    QTest::newRow("two in turn") << "b-neutral-happy.mkv";
}

void TestFaceTracking::landmarksAsRecorded()
{
    QFETCH(QString, clip);
    QStringList lines;
    const QVector<bool> found =
        processorFaces(testsupport::fixture(QStringLiteral("clips/") + clip), &lines);
    QVERIFY(!found.isEmpty());
    // SORVEX_RECORD_LANDMARKS=1 writes the references anew, for a deliberate change of points.
    if (qEnvironmentVariableIsSet("SORVEX_RECORD_LANDMARKS")) {
        QFile out(referencePath(clip));
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        QSKIP("references written");
    }
    QFile in(referencePath(clip));
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QStringList expected =
        QString::fromLatin1(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), expected.size());
    // The points are whole pixels: staying within half a pixel means staying the same.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), expected.at(i));
}

void TestFaceTracking::facesAsNaiveSearch_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minimumFaces");
    QTest::newRow("expressions") << testsupport::fixture("clips/a-expressions.mp4") << 200;
    QTest::newRow("test pattern") << testsupport::fixture("clips/noface.mp4") << 0;
    QTest::newRow("slides in and out") << m_dir.filePath(QStringLiteral("slide.mp4")) << 40;
}

void TestFaceTracking::facesAsNaiveSearch()
{
    QFETCH(QString, path);
    QFETCH(int, minimumFaces);
    const QVector<bool> ours = processorFaces(path);
    const QVector<bool> naive = naiveFaces(path);
    QCOMPARE(ours.size(), naive.size());
    QVERIFY(naive.count(true) >= minimumFaces);
    // Frames listed with + were found by us only, with - by the naive search only.
    QVERIFY2(ours == naive, qPrintable(differences(ours, naive)));
}

void TestFaceTracking::unreadableModels_data()
{
    QTest::addColumn<QByteArray>("content");
    QFile model(LandmarkModel::candidatePaths().constLast());
    QVERIFY(model.open(QIODevice::ReadOnly));
    const QByteArray start = model.read(4 << 20);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("not a model\n");
    QTest::newRow("cut short") << start;
    QByteArray otherVersion = start;
    otherVersion[1] = char(otherVersion[1] + 1);
    QTest::newRow("other version") << otherVersion;
}

void TestFaceTracking::unreadableModels()
{
    QFETCH(QByteArray, content);
    QFile file(m_dir.filePath(QStringLiteral("model.dat")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    QVERIFY(!LandmarkModel::read(file.fileName()));
    QVERIFY(!LandmarkModel::read(m_dir.filePath(QStringLiteral("missing.dat"))));
}

void TestFaceTracking::fitOnOddInput()
{
    const auto model = LandmarkModel::shared();
    QVERIFY(model);
    const cv::Rect box(100, 100, 150, 150);
    QVERIFY(model->fit(cv::Mat(), box).empty());
    QVERIFY(model->fit(cv::Mat(480, 640, CV_8UC3, cv::Scalar::all(90)), box).empty());
    QVERIFY(model->fit(cv::Mat(480, 640, CV_32FC1, cv::Scalar::all(0.5)), box).empty());
    // A box reaching out of the image, or a degenerate one, still gives a full set of points.
    const cv::Mat grey(480, 640, CV_8UC1, cv::Scalar::all(90));
    QCOMPARE(int(model->fit(grey, cv::Rect(-80, 400, 200, 200)).size()), 68);
    QCOMPARE(int(model->fit(grey, cv::Rect(10, 10, 0, 0)).size()), 68);
}

QTEST_GUILESS_MAIN(TestFaceTracking)
#include "tst_facetracking.moc"
