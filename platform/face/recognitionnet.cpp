/*
 * Builds a residual network from stored weights and runs it on a face chip to get the descriptor.
 * chipFromAligned() makes the kind of image run() accepts, and load() must have succeeded before
 * run() returns anything but an empty matrix. load() chains layer ids through the block helpers,
 * which keep the two branches of a sum equal in size and channels. load() and run() hold the same
 * mutex, so a run never meets a half-replaced network.
 */
#include "recognitionnet.h"

#include "netbuilder.h"
#include "netweights.h"

#include <QDebug>
#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

namespace {

// In the chip's RGB order and on the 0 to 255 scale, because blobFromImage subtracts the mean
// before it applies its scale factor.
const cv::Scalar trainingMean(122.782, 117.001, 104.298);

// A convolution with its folded scale; 3x3 "same" unless it halves the size.
int convUnit(NetBuilder &b, int from, const QString &prefix, bool down, bool relu)
{
    const int conv = b.conv(from, prefix + "/conv/filters", prefix + "/conv/bias", down ? 2 : 1,
                            !down, prefix + "/scale/weights", prefix + "/scale/biases");
    return relu ? b.relu(conv) : conv;
}

// The second convolution has no ReLU of its own; it follows the sum. The sum needs equal shapes,
// so the block must give as many channels as it gets.
int residual(NetBuilder &b, int from, const QString &block)
{
    const int c1 = convUnit(b, from, block + "/conv1", false, true);
    const int c2 = convUnit(b, c1, block + "/conv2", false, false);
    return b.relu(b.sum({ c2, from }));
}

// Halves the size; the shortcut is the input averaged over 2x2 and padded with zero channels.
// Where the halved convolution comes out a row and column short of the shortcut (odd sizes),
// it gets zeros.
int residualDown(NetBuilder &b, int from, const QString &block, int size, int &outSize)
{
    const int c1 = convUnit(b, from, block + "/conv1", true, true);
    int c2 = convUnit(b, c1, block + "/conv2", false, false);
    // The unpadded 3x3 convolution and the 2x2 pooling round differently. Size 35 gives 17 for
    // both, while size 8 gives 3 against 4 and needs one row and column of zeros.
    const int convSize = (size - 3) / 2 + 1;
    outSize = size / 2;
    if (convSize != outSize)
        c2 = b.padEnd(c2, 0, outSize - convSize, outSize - convSize);
    int shortcut = b.pool(from, false, 2, 2);
    // The shortcut has no weights to widen it, so zero channels make up the difference; a block
    // that keeps its channel count adds none.
    const int extra = b.channels(c2) - b.channels(from);
    if (extra > 0)
        shortcut = b.padEnd(shortcut, extra, 0, 0);
    return b.relu(b.sum({ c2, shortcut }));
}

} // namespace

cv::Mat RecognitionNet::chipFromAligned(const cv::Mat &aligned, const FaceChipGeometry &g)
{
    // Written as negated comparisons so that a NaN distance is refused as well.
    if (aligned.empty() || !(g.alignedEyeDistance > 0.01) || !(g.chipEyeDistance > 0.01))
        return cv::Mat();
    try {
        cv::Mat colour;
        if (aligned.channels() == 1)
            cv::cvtColor(aligned, colour, cv::COLOR_GRAY2RGB);
        else if (aligned.channels() == 4)
            cv::cvtColor(aligned, colour, cv::COLOR_BGRA2RGB);
        else
            cv::cvtColor(aligned, colour, cv::COLOR_BGR2RGB);
        if (colour.depth() != CV_8U)
            colour.convertTo(colour, CV_8U);
        const double side = aligned.cols;
        // With the default geometry and a 300 pixel square face, s is 54 / 108 = 0.5 and both
        // shifts are 0.
        const double s = (g.chipEyeDistance * inputSize) / (g.alignedEyeDistance * side);
        const double tx = g.chipEyeMiddle * inputSize - s * g.alignedEyeMiddle * side;
        const double ty = g.chipEyeHeight * inputSize - s * g.alignedEyeHeight * aligned.rows;
        // Maps face pixels to chip pixels; warpAffine inverts it itself.
        const cv::Matx23d transform(s, 0, tx, 0, s, ty);
        cv::Mat chip;
        cv::warpAffine(colour, chip, transform, cv::Size(inputSize, inputSize), cv::INTER_LINEAR,
                       cv::BORDER_CONSTANT);
        return chip;
    } catch (const cv::Exception &e) {
        qDebug() << "RecognitionNet: cannot make the chip" << e.what();
        return cv::Mat();
    }
}

bool RecognitionNet::load(const QString &manifestPath)
{
    QMutexLocker lock(&m_mutex);
    // The old network goes first, so a failed load leaves none loaded.
    m_net = cv::dnn::Net();
    NetWeights weights;
    if (!weights.load(manifestPath)) {
        m_error = weights.error();
        return false;
    }
    // The builder keeps a reference to weights, which must therefore outlive it.
    NetBuilder b(weights);
    // 150 -> 72 (7x7, stride 2, no padding) -> 35 (3x3 max, stride 2).
    int out = b.relu(b.conv(0, "conv32_down/conv/filters", "conv32_down/conv/bias", 2, false,
                            "conv32_down/scale/weights", "conv32_down/scale/biases"));
    out = b.pool(out, true, 3, 2);
    // Tracked by hand, since the builder reports channels but no sizes. The four halving blocks
    // take it from 35 to 17, 8, 4 and 2.
    int size = 35;
    for (const char *block : { "conv32_1", "conv32_2", "conv32_3" })
        out = residual(b, out, block);
    out = residualDown(b, out, "conv64_down", size, size);
    for (const char *block : { "conv64_1", "conv64_2", "conv64_3" })
        out = residual(b, out, block);
    out = residualDown(b, out, "conv128_down", size, size);
    for (const char *block : { "conv128_1", "conv128_2" })
        out = residual(b, out, block);
    out = residualDown(b, out, "conv256_down", size, size);
    for (const char *block : { "conv256_1", "conv256_2" })
        out = residual(b, out, block);
    out = residualDown(b, out, "conv256_down_out", size, size);
    out = b.globalAverage(out);
    out = b.dense(out, "fc");
    // One check is enough for the whole chain, because a failed builder stays failed.
    if (!b.ok() || b.channels(out) != descriptorSize) {
        m_error = b.ok() ? QStringLiteral("unexpected descriptor size") : b.error();
        return false;
    }
    m_net = b.net();
    m_error.clear();
    return true;
}

cv::Mat RecognitionNet::run(const cv::Mat &input)
{
    if (input.type() != CV_8UC3 || input.cols != inputSize || input.rows != inputSize)
        return cv::Mat();
    QMutexLocker lock(&m_mutex);
    if (m_net.empty())
        return cv::Mat();
    try {
        m_net.setInput(cv::dnn::blobFromImage(input, 1.0 / 255.0, cv::Size(), trainingMean));
        // Flattens the output to a single one-channel row, whatever dimensions the last layer
        // gives it.
        const cv::Mat out = m_net.forward().reshape(1, 1);
        if (out.total() != descriptorSize)
            return cv::Mat();
        // The output may share memory with the network, which the next run overwrites, so it is
        // copied while the mutex is still held.
        return out.clone();
    } catch (const cv::Exception &e) {
        qDebug() << "RecognitionNet: run failed" << e.what();
        return cv::Mat();
    }
}
