#include "appearancemodel.h"
#include "expressionnet.h"
#include "faceprocessor.h"
#include "netweights.h"
#include "recognitionnet.h"
#include "sorvexengine.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

// The weight loader on good and broken files, our forward passes against the network package's
// own runtime, and the engine with and without the expression network.
class TestFaceNets final : public QObject
{
    Q_OBJECT

private slots:
    void weightsDecode();
    void brokenWeightsFail_data();
    void brokenWeightsFail();
    void netsRejectOtherWeights();
    void forwardMatchesPackageRuntime();
    void engineReadsTheFace();
    void engineWithoutWeightsMeasuresGeometry();
    void sequenceReusesOnlyAStillFace();
    void failedFetchShowsNpmsError();

private:
    // The folder is looked up on every call, so the path follows AppearanceModel::setModelFolder.
    static QString model(const char *name) { return AppearanceModel::modelFolder() + "/" + name; }
    static QString data(const QString &name)
    {
        return QStringLiteral(SORVEX_SOURCE_DIR "/tests/face/data/facenets/") + name;
    }
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    // Appends the raw bytes of each float in the machine's own byte order, four per value, the way
    // the tensors lie in the binary file.
    static QByteArray floats(std::initializer_list<float> values)
    {
        QByteArray bytes;
        for (float v : values)
            bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
        return bytes;
    }
    static KList<QPoint> landmarks(FaceProcessor &processor, const cv::Mat &image)
    {
        return KList<QPoint>(processor.detectSingle(image).landmarks);
    }
};

namespace {

// Describes 19 bytes of data: four floats for "a" (16 bytes), then three single bytes for "q".
// brokenWeightsFail_data damages this text by replacing exact substrings. A change of spacing or
// spelling here could leave a replacement without effect, and that row would then hold a valid
// manifest.
const char goodManifest[] = R"([{"paths": ["w.bin"], "weights": [
    {"name": "a", "shape": [2, 2], "dtype": "float32"},
    {"name": "q", "shape": [3], "dtype": "float32",
     "quantization": {"dtype": "uint8", "scale": 0.5, "min": -1.0}}]}])";

} // namespace

void TestFaceNets::weightsDecode()
{
    QTemporaryDir dir;
    QVERIFY(write(dir.filePath("m.json"), goodManifest));
    // The length 3 is given explicitly because the data starts with a zero byte, at which a plain
    // C string would end.
    QVERIFY(
        write(dir.filePath("w.bin"), floats({ 1.5f, -2, 3, 4 }) + QByteArray("\x00\x02\xff", 3)));
    NetWeights weights;
    QVERIFY2(weights.load(dir.filePath("m.json")), qPrintable(weights.error()));
    QCOMPARE(weights.shape("a"), (std::vector<int> { 2, 2 }));
    QCOMPARE(weights.tensor("a").at<float>(0), 1.5f);
    QCOMPARE(weights.tensor("a").at<float>(3), 4.0f);
    // Quantised: value * scale + min.
    QCOMPARE(weights.tensor("q").at<float>(0), -1.0f);
    // Stored byte 2 gives 2 * 0.5 - 1 = 0, and the largest byte, 255, gives 255 * 0.5 - 1 = 126.5.
    QCOMPARE(weights.tensor("q").at<float>(1), 0.0f);
    QCOMPARE(weights.tensor("q").at<float>(2), 126.5f);
    // An unknown name yields an empty matrix rather than an error, so code that takes tensors has
    // to check for it.
    QVERIFY(weights.tensor("none").empty());
}

void TestFaceNets::brokenWeightsFail_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("bin");
    const QByteArray good = goodManifest;
    // 16 bytes of floats and 3 quantised bytes, exactly what goodManifest asks for. The rows below
    // therefore fail only through the one thing they change.
    const QByteArray bin = floats({ 1, 2, 3, 4 }) + QByteArray(3, '\1');
    // An empty array means that the test does not write the file at all, here and in "no bin".
    QTest::newRow("no manifest") << QByteArray() << bin;
    QTest::newRow("not json") << QByteArray("[{\"paths\": [") << bin;
    QTest::newRow("not a list") << QByteArray("{}") << bin;
    QTest::newRow("empty list") << QByteArray("[]") << bin;
    QTest::newRow("bin too short") << good << bin.left(bin.size() - 1);
    QTest::newRow("bin too long") << good << bin + "x";
    QTest::newRow("no bin") << good << QByteArray();
    QTest::newRow("path leaves the folder")
        << QByteArray(good).replace("\"w.bin\"", "\"../w.bin\"") << bin;
    QTest::newRow("negative dimension") << QByteArray(good).replace("[2, 2]", "[2, -2]") << bin;
    // 65536 * 65536 is 2^32, which wraps to 0 in 32-bit arithmetic. A size check done in that
    // width would take the tensor for an empty one.
    QTest::newRow("huge dimension") << QByteArray(good).replace("[2, 2]", "[65536, 65536]") << bin;
    QTest::newRow("unknown storage") << QByteArray(good).replace("\"uint8\"", "\"int4\"") << bin;
    QTest::newRow("zero scale") << QByteArray(good).replace("\"scale\": 0.5", "\"scale\": 0")
                                << bin;
    QTest::newRow("no name") << QByteArray(good).replace("\"name\": \"a\",", "") << bin;
}

void TestFaceNets::brokenWeightsFail()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, bin);
    QTemporaryDir dir;
    // The manifest sits one level down so that "../w.bin" leads to a file that really exists in
    // the temporary folder.
    QVERIFY(QDir(dir.path()).mkdir("net"));
    const QString path = dir.filePath("net/m.json");
    if (!manifest.isEmpty())
        QVERIFY(write(path, manifest));
    if (!bin.isEmpty())
        QVERIFY(write(dir.filePath("net/w.bin"), bin));
    // A good file outside the manifest's folder must not be read either.
    QVERIFY(write(dir.filePath("w.bin"), floats({ 1, 2, 3, 4 }) + QByteArray(3, '\1')));
    NetWeights weights;
    QVERIFY(!weights.load(path));
    QVERIFY(!weights.error().isEmpty());
    // A failed load keeps nothing, not even tensors that were described correctly before the
    // broken one.
    QVERIFY(weights.isEmpty());

    ExpressionNet net;
    QVERIFY(!net.load(path));
    QVERIFY(!net.isLoaded());
    ExpressionNet::Probabilities p {};
    // A network that failed to load must turn down a well-formed image through its return value,
    // so callers may run it without asking isLoaded first.
    QVERIFY(!net.run(cv::Mat(112, 112, CV_8UC3, cv::Scalar::all(9)), p));
}

// Each network's builder checks every tensor it takes: the other network's file is refused.
void TestFaceNets::netsRejectOtherWeights()
{
    ExpressionNet expression;
    QVERIFY(!expression.load(model("face_recognition_model-weights_manifest.json")));
    // The error has to name the tensor at which the builder stopped, so that a mixed-up weight
    // file can be recognised from the message.
    QVERIFY(expression.error().contains("dense0"));
    RecognitionNet recognition;
    QVERIFY(!recognition.load(model("face_expression_model-weights_manifest.json")));
    QVERIFY(recognition.error().contains("conv32_down"));
    // RecognitionNet has no success flag in run: an empty matrix is its sign of failure.
    QVERIFY(recognition.run(cv::Mat(150, 150, CV_8UC3, cv::Scalar::all(9))).empty());
}

void TestFaceNets::forwardMatchesPackageRuntime()
{
    ExpressionNet expression;
    QVERIFY2(expression.load(model("face_expression_model-weights_manifest.json")),
             qPrintable(expression.error()));
    RecognitionNet recognition;
    QVERIFY2(recognition.load(model("face_recognition_model-weights_manifest.json")),
             qPrintable(recognition.error()));

    QFile file(data("reference.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    int checked = 0;
    while (!file.atEnd()) {
        // Each line holds an image file name followed by the expected outputs. simplified() drops
        // the line end and collapses runs of blanks, so split yields no empty fields.
        const QStringList fields = QString::fromUtf8(file.readLine()).simplified().split(' ');
        cv::Mat input = cv::imread(data(fields.first()).toStdString(), cv::IMREAD_COLOR);
        QVERIFY2(!input.empty(), qPrintable(fields.first()));
        // OpenCV decodes to BGR, while both networks are fed RGB here.
        cv::cvtColor(input, input, cv::COLOR_BGR2RGB);
        std::vector<float> ours;
        // The file name decides which network the line belongs to. Both results are flattened into
        // one vector so that a single comparison serves both.
        if (fields.first().contains(".expression.")) {
            ExpressionNet::Probabilities p {};
            QVERIFY(expression.run(input, p));
            ours.assign(p.begin(), p.end());
        } else {
            const cv::Mat d = recognition.run(input);
            ours.assign(d.begin<float>(), d.end<float>());
        }
        // The name takes one field, hence the minus one. The check also has to come before the
        // loop, which reads field i + 1 for output i.
        QCOMPARE(int(ours.size()), fields.size() - 1);
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(double(ours[i]) - fields.at(int(i) + 1).toDouble()));
        // Float rounding differs between the runtimes (summation order, fused multiply-adds).
        QVERIFY2(worst < 1e-5, qPrintable(fields.first() + " " + QString::number(worst)));
        ++checked;
    }
    // Without the count, an empty or shortened reference file would pass with little or nothing
    // compared.
    QCOMPARE(checked, 8);
}

// Calibrated on a person's neutral photo, the engine finds the smile and the surprise of the
// same person's photos that the network sees.
void TestFaceNets::engineReadsTheFace()
{
    FaceProcessor processor;
    SorvexEngine engine;
    const cv::Mat neutral = cv::imread(testsupport::fixture("faces/c_neutral.jpg").toStdString());
    bool ok = false;
    // The neutral photo's measurements become the baseline that later Process calls are judged
    // against, so this must come before them. ok is tested afterwards because CalcTestAUs sets it
    // while the argument is evaluated.
    engine.SetInit(engine.CalcTestAUs(neutral, landmarks(processor, neutral), &ok));
    QVERIFY(ok && engine.initValid());
    const struct
    {
        const char *photo;
        // Used as an index into the list that Process returns, as well as an emotion id.
        int id;
    } cases[] = { { "faces/c_happy.jpg", sx::Happy }, { "faces/c_surprise.jpg", sx::Surprise } };
    for (const auto &c : cases) {
        const cv::Mat photo = cv::imread(testsupport::fixture(c.photo).toStdString());
        const KList<sx::Emotion> emotions =
            engine.Process(photo, landmarks(processor, photo), &ok, false, nullptr);
        QVERIFY(ok);
        // Ids 1 to 6 are read with at() below, so the size has to be certain first. Entry 0 is
        // left out of the comparisons.
        QCOMPARE(emotions.size(), 7);
        for (int id = 1; id < 7; ++id) {
            // The expected emotion is skipped, as its value cannot be less than itself; each of
            // the others must be strictly lower.
            QVERIFY2(id == c.id || emotions.at(id).value < emotions.at(c.id).value,
                     qPrintable(QStringLiteral("%1: %2").arg(c.photo).arg(id)));
        }
        QVERIFY2(emotions.at(c.id).value > 0.5,
                 qPrintable(QString::number(emotions.at(c.id).value)));
    }
    // The neutral face against itself moves nowhere.
    const KList<sx::Emotion> same =
        engine.Process(neutral, landmarks(processor, neutral), &ok, false, nullptr);
    for (int id = 1; id < 7; ++id)
        QVERIFY2(same.at(id).value < 0.1, qPrintable(QString::number(id)));
}

void TestFaceNets::engineWithoutWeightsMeasuresGeometry()
{
    QTemporaryDir empty;
    const QString folder = AppearanceModel::modelFolder();
    // The engine looks for its network while it is being constructed, so the empty folder is
    // needed only around that line. Restoring it straight after, before any check can leave the
    // function, keeps later tests on the real weights.
    AppearanceModel::setModelFolder(empty.path());
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^SorvexEngine: no expression network, geometry only"));
    SorvexEngine engine;
    AppearanceModel::setModelFolder(folder);

    FaceProcessor processor;
    const cv::Mat neutral = cv::imread(testsupport::fixture("faces/c_neutral.jpg").toStdString());
    const cv::Mat happy = cv::imread(testsupport::fixture("faces/c_happy.jpg").toStdString());
    bool ok = false;
    const AfeImage::AUDictionary calibration =
        engine.CalcTestAUs(neutral, landmarks(processor, neutral), &ok);
    QVERIFY(ok);
    // Names starting with "net." mark values taken from the network. None may enter the
    // calibration when there is no network to supply them again in Process.
    for (const auto &item : calibration)
        QVERIFY2(!item.name.startsWith("net."), qPrintable(item.name));
    engine.SetInit(calibration);
    const KList<sx::Emotion> emotions =
        engine.Process(happy, landmarks(processor, happy), &ok, false, nullptr);
    QVERIFY(ok);
    QCOMPARE(emotions.size(), 7);
}

// Between video frames in which the face has not moved the network's last reading stands, a
// bounded number of times; a moved landmark, another crop size or another photograph with the
// same landmarks runs the network again.
void TestFaceNets::sequenceReusesOnlyAStillFace()
{
    FaceProcessor processor;
    const cv::Mat happy = cv::imread(testsupport::fixture("faces/c_happy.jpg").toStdString());
    const cv::Mat neutral = cv::imread(testsupport::fixture("faces/c_neutral.jpg").toStdString());
    // The happy face's landmarks are applied to the neutral photo below, which makes sense only if
    // both have the same size.
    QCOMPARE(happy.size(), neutral.size());
    // The next frame of a steady face: the same picture with the sensor's noise.
    auto noisy = [&](int seed) {
        // Signed 16-bit, because the noise around zero is negative about half the time. The sum is
        // then saturated back to 8 bits.
        cv::Mat noise(happy.size(), CV_16SC3);
        // Setting the generator's state makes each frame repeatable, while different seeds give
        // different frames.
        cv::theRNG().state = uint64(seed);
        cv::randn(noise, 0, 3);
        cv::Mat frame;
        cv::add(happy, noise, frame, cv::noArray(), CV_8UC3);
        return frame;
    };
    const QList<QPoint> points = landmarks(processor, happy);
    QList<QPoint> moved = points;
    // 3% of 350 is 10.5 pixels, so a shift of 15 on a single point is enough to count as movement.
    moved[48] += QPoint(15, 0); // beyond 3% of the 350-pixel crop
    cv::Mat smaller;
    cv::resize(happy, smaller, cv::Size(340, 340));

    AppearanceModel model;
    QVERIFY(model.isLoaded());
    AppearanceModel::Values ofHappy {}, ofNeutral {}, got {};
    // probabilities() gives the direct readings that the sequence results are compared with. It is
    // also called between sequence frames below and must not disturb the stored reading or its
    // count there.
    QVERIFY(model.probabilities(happy, points, ofHappy));
    QVERIFY(model.probabilities(neutral, points, ofNeutral));

    // The still face's reading stands for maxReuse frames; the frame after them is read anew.
    QCOMPARE(AppearanceModel::maxReuse, 2);
    QVERIFY(model.sequenceProbabilities(happy, points, got));
    QCOMPARE(got, ofHappy);
    // With maxReuse at 2, frames 1 and 2 return the happy reading unchanged and frame 3 returns
    // its own.
    for (int frame = 1; frame <= AppearanceModel::maxReuse + 1; ++frame) {
        const cv::Mat still = noisy(frame);
        AppearanceModel::Values ofStill {};
        QVERIFY(model.probabilities(still, points, ofStill));
        // The noise must change the network's output a little, otherwise a reused reading could
        // not be told from a new one.
        QVERIFY(ofStill != ofHappy);
        QVERIFY(model.sequenceProbabilities(still, points, got));
        QCOMPARE(got, frame <= AppearanceModel::maxReuse ? ofHappy : ofStill);
    }

    // Each case follows a fresh reading of the happy face, so only the case itself can make
    // the network run again.
    const struct
    {
        const char *what;
        cv::Mat image;
        QList<QPoint> landmarks;
    } fresh[] = {
        { "another photograph, same landmarks", neutral, points },
        { "a landmark moved", noisy(1), moved },
        { "another crop size", smaller, points },
    };
    // A new model for each case starts with no reading and no reuse count. For the moved landmark
    // the picture is noisy(1), which the loop above showed to be reused with the original points,
    // so the shift alone is what counts.
    for (const auto &c : fresh) {
        AppearanceModel sequence;
        QVERIFY(sequence.sequenceProbabilities(happy, points, got));
        QCOMPARE(got, ofHappy);
        QVERIFY(sequence.sequenceProbabilities(c.image, c.landmarks, got));
        QVERIFY2(got != ofHappy, c.what);
    }
    AppearanceModel sequence;
    QVERIFY(sequence.sequenceProbabilities(happy, points, got));
    QVERIFY(sequence.sequenceProbabilities(neutral, points, got));
    // Differing from the old reading is not enough: the new one must be exactly that of the new
    // image.
    QCOMPARE(got, ofNeutral);
}

// The fetch script in a tree of its own with no weights, and an npm that fails as the real one
// does without the registry: its error goes to stderr unless told to be silent.
void TestFaceNets::failedFetchShowsNpmsError()
{
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(QDir(tree.path()).mkpath("scripts") && QDir(tree.path()).mkpath("model") &&
            QDir(tree.path()).mkpath("bin"));
    const QString script = tree.filePath("scripts/fetch-facenets.sh");
    QVERIFY(QFile::copy(QStringLiteral(SORVEX_SOURCE_DIR "/scripts/fetch-facenets.sh"), script));
    const QString npm = tree.filePath("bin/npm");
    // This npm fails without a word when asked to be silent and prints its error otherwise, so the
    // check on stderr reveals which way the script called it. The blanks around $* let the
    // patterns match whole options, at either end of the list too.
    QVERIFY(write(npm,
                  "#!/bin/sh\n"
                  "case \" $* \" in *\" --silent \"*|*\" --loglevel=silent \"*) exit 1;; esac\n"
                  "echo 'npm error code EAI_AGAIN' >&2\n"
                  "echo 'npm error request to the registry failed' >&2\n"
                  "exit 1\n"));
    // A file written through QFile is not executable, and the shell would pass over it when
    // searching PATH.
    QVERIFY(QFile::setPermissions(npm, QFile::permissions(npm) | QFileDevice::ExeOwner));
    QProcess fetch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", tree.filePath("bin") + ":" + environment.value("PATH"));
    fetch.setProcessEnvironment(environment);
    fetch.start("bash", { script });
    // Gives false if bash could not be started or is still running after 60 seconds, so the exit
    // code is read only from a finished process.
    QVERIFY(fetch.waitForFinished(60000));
    const QString errors = QString::fromUtf8(fetch.readAllStandardError());
    QVERIFY(fetch.exitCode() != 0);
    QVERIFY2(errors.contains("npm error code EAI_AGAIN"), qPrintable(errors));
    QVERIFY2(errors.contains("nothing installed"), qPrintable(errors));
    // A failed fetch must leave no partial files behind in the model folder.
    QVERIFY(QDir(tree.filePath("model")).isEmpty());
}

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestFaceNets)
#include "tst_facenets.moc"
