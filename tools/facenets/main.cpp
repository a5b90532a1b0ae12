// sorvex-facenets inputs OUTDIR PHOTO...: for each photo, the expression network's input
//   (NAME.expression.ppm) and the recognition network's chip (NAME.recognition.ppm).
// sorvex-facenets run DIR: our outputs for every input there, one line per file.
// sorvex-facenets chip PHOTO: where dlib's 150 pixel face chip puts the eye centres.
// sorvex-facenets time [THREADS]: milliseconds per run of each network (OpenCV's thread count).
#include "expressionnet.h"
#include "faceprocessor.h"
#include "recognitionnet.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <dlib/image_transforms/interpolation.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Shared by all modes; Qt::endl flushes after each line, so finished results show up during a long
// run.
QTextStream out(stdout);

// Keeps the landmark order, so an index into the result is still the landmark's index.
std::vector<cv::Point2f> points(const FaceDetection &face)
{
    std::vector<cv::Point2f> result;
    for (const QPoint &p : face.landmarks)
        result.emplace_back(float(p.x()), float(p.y()));
    return result;
}

// Averages six consecutive landmarks: first = 36 takes points 36 to 41. The list must hold at
// least first + 6 points.
cv::Point2f eyeCentre(const std::vector<cv::Point2f> &p, int first)
{
    cv::Point2f c;
    for (int i = first; i < first + 6; ++i)
        c += p[size_t(i)];
    return c / 6.0f;
}

// Looks beside the executable, so the working directory does not matter; the application object
// must exist before the call.
QString modelPath(const char *name)
{
    return QCoreApplication::applicationDirPath() + "/model/" + name;
}

// A photo without a face is reported and skipped, and the exit code is still 0.
int inputs(const QStringList &args)
{
    const QDir dir(args.value(0));
    FaceProcessor processor;
    for (const QString &photo : args.mid(1)) {
        const cv::Mat image = cv::imread(photo.toStdString(), cv::IMREAD_COLOR);
        const FaceDetection face = processor.detectSingle(image);
        if (!face.success) {
            out << "no face in " << photo << Qt::endl;
            continue;
        }
        // Only the last suffix is dropped: "a.b.jpg" gives "a.b". Photos with the same base name
        // overwrite each other's output.
        const QString base = QFileInfo(photo).completeBaseName();
        cv::Mat expression = ExpressionNet::inputFor(image, points(face));
        // OpenCV writes images from BGR order, so the RGB input is swapped first; run() swaps it
        // back after reading.
        cv::cvtColor(expression, expression, cv::COLOR_RGB2BGR);
        cv::imwrite(dir.filePath(base + ".expression.ppm").toStdString(), expression);
        // Uses the aligned face the processor kept from the detection above, so it belongs in the
        // same pass of the loop.
        cv::Mat chip = RecognitionNet::chipFromAligned(processor.getLastAlignedFace());
        cv::cvtColor(chip, chip, cv::COLOR_RGB2BGR);
        cv::imwrite(dir.filePath(base + ".recognition.ppm").toStdString(), chip);
    }
    return 0;
}

int run(const QStringList &args)
{
    ExpressionNet expression;
    RecognitionNet recognition;
    // Stops at the first failure: if the expression network does not load, the recognition network
    // is not tried.
    if (!expression.load(modelPath("face_expression_model-weights_manifest.json")) ||
        !recognition.load(modelPath("face_recognition_model-weights_manifest.json"))) {
        out << "cannot load: " << expression.error() << recognition.error() << Qt::endl;
        return 1;
    }
    const QDir dir(args.value(0));
    // Sorted by name, so the lines of two runs can be compared directly.
    for (const QString &file : dir.entryList({ "*.ppm" }, QDir::Files, QDir::Name)) {
        cv::Mat input = cv::imread(dir.filePath(file).toStdString(), cv::IMREAD_COLOR);
        cv::cvtColor(input, input, cv::COLOR_BGR2RGB);
        out << file;
        // The file name picks the network; a .ppm without ".expression." goes to recognition.
        if (file.contains(".expression.")) {
            ExpressionNet::Probabilities p {};
            expression.run(input, p);
            for (float v : p)
                out << ' ' << v;
        } else {
            const cv::Mat d = recognition.run(input);
            for (int i = 0; i < int(d.total()); ++i)
                out << ' ' << d.at<float>(i);
        }
        out << Qt::endl;
    }
    return 0;
}

int chip(const QStringList &args)
{
    const cv::Mat image = cv::imread(args.value(0).toStdString(), cv::IMREAD_COLOR);
    FaceProcessor processor;
    const FaceDetection face = processor.detectSingle(image);
    if (!face.success)
        return 1;
    const std::vector<cv::Point2f> p = points(face);
    std::vector<dlib::point> parts;
    // Needs at least 68 landmarks. The casts to long drop any fraction, which costs nothing here
    // because the points came from integers.
    for (int i = 0; i < 68; ++i)
        parts.emplace_back(long(p[size_t(i)].x), long(p[size_t(i)].y));
    const cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(p.begin(), p.begin() + 68));
    const dlib::full_object_detection shape(
        dlib::rectangle(box.x, box.y, box.x + box.width, box.y + box.height), parts);
    const dlib::chip_details details = dlib::get_face_chip_details(shape, 150, 0.25);
    // Maps photo coordinates to chip coordinates, so the printed centres are positions inside the
    // 150 pixel chip.
    const dlib::point_transform_affine toChip = dlib::get_mapping_to_chip(details);
    // Each number is the first of six landmarks around one eye.
    for (int first : { 36, 42 }) {
        const cv::Point2f c = eyeCentre(p, first);
        const dlib::dpoint q = toChip(dlib::dpoint(c.x, c.y));
        out << "eye " << first << ' ' << q.x() << ' ' << q.y() << Qt::endl;
    }
    return 0;
}

int time(const QStringList &args)
{
    // Set before the networks load and run, so it covers the warm-up as well as the timed loops.
    if (!args.isEmpty())
        cv::setNumThreads(args.first().toInt());
    ExpressionNet expression;
    RecognitionNet recognition;
    if (!expression.load(modelPath("face_expression_model-weights_manifest.json")) ||
        !recognition.load(modelPath("face_recognition_model-weights_manifest.json")))
        return 1;
    const cv::Mat face(ExpressionNet::inputSize, ExpressionNet::inputSize, CV_8UC3,
                       cv::Scalar(90, 120, 150));
    const cv::Mat chip(RecognitionNet::inputSize, RecognitionNet::inputSize, CV_8UC3,
                       cv::Scalar(90, 120, 150));
    ExpressionNet::Probabilities p {};
    // One untimed run of each network keeps first-use costs out of the averages.
    expression.run(face, p);
    recognition.run(chip);
    constexpr int runs = 50;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        expression.run(face, p);
    // Nanoseconds to milliseconds, then per run: 250,000,000 ns is 250 ms, or 5 ms for each of 50
    // runs.
    const double expressionMs = timer.nsecsElapsed() / 1e6 / runs;
    // Starts from zero again, so the expression runs are not counted as recognition time.
    timer.restart();
    for (int i = 0; i < runs; ++i)
        recognition.run(chip);
    const double recognitionMs = timer.nsecsElapsed() / 1e6 / runs;
    out << "threads=" << cv::getNumThreads() << " expression_ms=" << expressionMs
        << " recognition_ms=" << recognitionMs << Qt::endl;
    return 0;
}

} // namespace

// Removes the mode word, so each mode function sees only its own operands. Exit code 2 means wrong
// usage, while 1 comes from a mode that failed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? QString() : args.takeFirst();
    if (mode == "inputs" && args.size() >= 2)
        return inputs(args);
    if (mode == "run" && args.size() == 1)
        return run(args);
    if (mode == "chip" && args.size() == 1)
        return chip(args);
    // Takes any number of operands, but only the first is read.
    if (mode == "time")
        return time(args);
    out << "usage: sorvex-facenets inputs OUTDIR PHOTO... | run DIR | chip PHOTO | time [THREADS]"
        << Qt::endl;
    return 2;
}
