#include "expressionnet.h"

#include "netbuilder.h"
#include "netweights.h"

#include <QDebug>
#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The pixel means the network was trained against, red, green, blue.
const cv::Scalar trainingMean(122.782, 117.001, 104.298);

// How much larger than the landmarks' box the network's square is: the landmarks end at the
// brows, the training faces reach up to the forehead.
constexpr double boxMargin = 1.25;
// The square's centre lies this fraction of the box's height above the box's centre.
constexpr double centreLift = 0.08;

QString name(const QString &block, int conv, const char *part)
{
    return QStringLiteral("%1/conv%2/%3").arg(block).arg(conv).arg(QLatin1String(part));
}

// Depthwise then pointwise convolution with a bias; the blocks' first convolution halves the
// size.
int separable(NetBuilder &b, int from, const QString &block, int conv, int stride)
{
    const int depth = b.depthwise(from, name(block, conv, "depthwise_filter"), stride, true);
    return b.conv(depth, name(block, conv, "pointwise_filter"), name(block, conv, "bias"), 1,
                  false);
}

// Four convolutions, each fed the sum of all before it (a densely connected block). The sums
// are kept running, so each adds one convolution's output, which OpenCV folds into that
// convolution.
int denseBlock(NetBuilder &b, int from, const QString &block, bool first)
{
    const int c0 = first ? b.conv(from, name(block, 0, "filters"), name(block, 0, "bias"), 2, true)
                         : separable(b, from, block, 0, 2);
    const int out0 = b.relu(c0);
    const int sum1 = b.sum({ separable(b, out0, block, 1, 1), out0 });
    const int sum2 = b.sum({ separable(b, b.relu(sum1), block, 2, 1), sum1 });
    const int sum3 = b.sum({ separable(b, b.relu(sum2), block, 3, 1), sum2 });
    return b.relu(sum3);
}

} // namespace

bool ExpressionNet::load(const QString &manifestPath)
{
    QMutexLocker lock(&m_mutex);
    m_net = cv::dnn::Net();
    NetWeights weights;
    if (!weights.load(manifestPath)) {
        m_error = weights.error();
        return false;
    }
    NetBuilder b(weights);
    int out = denseBlock(b, 0, QStringLiteral("dense0"), true);
    out = denseBlock(b, out, QStringLiteral("dense1"), false);
    out = denseBlock(b, out, QStringLiteral("dense2"), false);
    out = denseBlock(b, out, QStringLiteral("dense3"), false);
    out = b.globalAverage(out);
    out = b.dense(out, QStringLiteral("fc/weights"), QStringLiteral("fc/bias"));
    if (!b.ok() || b.channels(out) != ExpressionCount) {
        m_error = b.ok() ? QStringLiteral("unexpected class count") : b.error();
        return false;
    }
    m_net = b.net();
    m_error.clear();
    return true;
}

namespace {

// The square of the input in image coordinates as an affine map; false when the landmarks give
// no box.
bool placement(const std::vector<cv::Point2f> &landmarks, cv::Matx23d &transform, double &scale)
{
    if (landmarks.size() < 68)
        return false;
    const cv::Rect2f box =
        cv::boundingRect(std::vector<cv::Point2f>(landmarks.begin(), landmarks.begin() + 68));
    const double side = std::max(box.width, box.height) * boxMargin;
    if (!(side >= 8))
        return false;
    const double cx = box.x + box.width / 2.0;
    const double cy = box.y + box.height / 2.0 - centreLift * box.height;
    const int n = ExpressionNet::inputSize;
    scale = n / side;
    transform = cv::Matx23d(scale, 0, n / 2.0 - scale * cx, 0, scale, n / 2.0 - scale * cy);
    return true;
}

} // namespace

cv::Mat ExpressionNet::inputFor(const cv::Mat &image, const std::vector<cv::Point2f> &landmarks)
{
    cv::Matx23d transform;
    double scale = 0;
    if (image.empty() || !placement(landmarks, transform, scale))
        return cv::Mat();
    try {
        cv::Mat colour;
        if (image.channels() == 1)
            cv::cvtColor(image, colour, cv::COLOR_GRAY2RGB);
        else if (image.channels() == 4)
            cv::cvtColor(image, colour, cv::COLOR_BGRA2RGB);
        else
            cv::cvtColor(image, colour, cv::COLOR_BGR2RGB);
        // One affine step crops, pads with black and resizes.
        cv::Mat input;
        cv::warpAffine(colour, input, transform, cv::Size(inputSize, inputSize), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT);
        return input;
    } catch (const cv::Exception &e) {
        qDebug() << "ExpressionNet: cannot make the input" << e.what();
        return cv::Mat();
    }
}

bool ExpressionNet::run(const cv::Mat &input, Probabilities &probabilities)
{
    if (input.type() != CV_8UC3 || input.cols != inputSize || input.rows != inputSize)
        return false;
    QMutexLocker lock(&m_mutex);
    if (m_net.empty())
        return false;
    try {
        m_net.setInput(cv::dnn::blobFromImage(input, 1.0 / 255.0, cv::Size(), trainingMean));
        const cv::Mat logits = m_net.forward().reshape(1, 1);
        if (logits.total() != ExpressionCount)
            return false;
        double top = 0;
        cv::minMaxLoc(logits, nullptr, &top);
        double total = 0;
        for (int i = 0; i < ExpressionCount; ++i) {
            probabilities[size_t(i)] = float(std::exp(logits.at<float>(i) - top));
            total += probabilities[size_t(i)];
        }
        for (float &p : probabilities)
            p = float(p / total);
        return true;
    } catch (const cv::Exception &e) {
        qDebug() << "ExpressionNet: run failed" << e.what();
        return false;
    }
}
