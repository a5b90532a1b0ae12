/*
 * Assembles an OpenCV network layer by layer from named weight tensors, reordering them from
 * height, width, input, output to the order OpenCV reads. Each layer method returns an id that
 * later calls take as their input, and all of them end in add, which connects the layer and
 * records its output channels for later shape checks. The first error is kept and gives -1, which
 * spreads through everything built on it, so a caller can chain calls and look at the end.
 */
#include "netbuilder.h"

#include <string>

NetBuilder::NetBuilder(const NetWeights &weights) : m_weights(weights)
{
    m_net.setInputsNames({ "input" });
}

int NetBuilder::fail(const QString &error)
{
    // Later failures are mostly consequences of the first, so only the first message is kept.
    if (m_error.isEmpty())
        m_error = error;
    return -1;
}

int NetBuilder::channels(int layer) const
{
    // 0 means the count is unknown, as for an id that add never returned; conv and depthwise then
    // skip their channel check.
    return m_channels.value(layer, 0);
}

int NetBuilder::add(cv::dnn::LayerParams &params, const QString &type,
                    std::initializer_list<int> from, int channels)
{
    if (!ok())
        return -1;
    for (int input : from) {
        if (input < 0)
            return fail(QStringLiteral("layer built on a failed one"));
    }
    try {
        // The running number keeps layer names unique within the network.
        params.name = "l" + std::to_string(++m_count);
        params.type = type.toStdString();
        const int id = m_net.addLayer(params.name, params.type, params);
        // Inputs fill the layer's slots in the order given: for { 3, 5 }, layer 3 feeds slot 0 and
        // layer 5 slot 1.
        int slot = 0;
        for (int input : from)
            m_net.connect(input, 0, id, slot++);
        m_channels.insert(id, channels);
        return id;
    } catch (const cv::Exception &e) {
        return fail(QStringLiteral("OpenCV: ") + QString::fromStdString(e.what()));
    }
}

cv::Mat NetBuilder::bias(const QString &name, int count)
{
    // No name means no bias: zeros let the layer keep its bias term without changing the result.
    if (name.isEmpty())
        return cv::Mat::zeros(1, count, CV_32F);
    const cv::Mat values = m_weights.tensor(name);
    if (values.total() != size_t(count)) {
        fail(QStringLiteral("missing or misshapen tensor ") + name);
        return cv::Mat();
    }
    // A copy, because conv rescales the bias in place and must not write into the stored tensor.
    return values.clone();
}

int NetBuilder::conv(int from, const QString &filters, const QString &biasName, int stride,
                     bool same, const QString &scaleWeights, const QString &scaleBiases)
{
    const std::vector<int> shape = m_weights.shape(filters);
    if (shape.size() != 4 || (channels(from) && channels(from) != shape[2]))
        return fail(QStringLiteral("missing or misshapen filters ") + filters);
    const int kh = shape[0], kw = shape[1], in = shape[2], out = shape[3];
    cv::Mat b = bias(biasName, out);
    cv::Mat scale = cv::Mat::ones(1, out, CV_32F);
    cv::Mat shift = cv::Mat::zeros(1, out, CV_32F);
    // A scale and shift per output channel is folded into the convolution, since s(wx + b) + t =
    // (sw)x + (sb + t). With b = 2, s = 3 and t = 1 the new bias is 7.
    if (!scaleWeights.isEmpty()) {
        scale = bias(scaleWeights, out);
        shift = bias(scaleBiases, out);
    }
    // A failed bias is an empty matrix, so this has to come before the loops that index it.
    if (!ok())
        return -1;
    const float *source = m_weights.tensor(filters).ptr<float>();
    const int sizes[] = { out, in, kh, kw };
    cv::Mat weights(4, sizes, CV_32F);
    float *target = weights.ptr<float>();
    // Moves each weight from [y][x][i][o] to [o][i][y][x]. For a 3x3 kernel with 2 inputs and 4
    // outputs, y = 1, x = 2, i = 1, o = 3 goes from index 47 to 68.
    for (int y = 0; y < kh; ++y)
        for (int x = 0; x < kw; ++x)
            for (int i = 0; i < in; ++i)
                for (int o = 0; o < out; ++o)
                    target[((o * in + i) * kh + y) * kw + x] =
                        source[((y * kw + x) * in + i) * out + o] * scale.at<float>(o);
    for (int o = 0; o < out; ++o)
        b.at<float>(o) = b.at<float>(o) * scale.at<float>(o) + shift.at<float>(o);

    cv::dnn::LayerParams params;
    params.set("kernel_h", kh);
    params.set("kernel_w", kw);
    params.set("stride", stride);
    params.set("num_output", out);
    params.set("bias_term", true);
    // Without this there is no padding: a 3-wide kernel at stride 2 turns 8 columns into 3, with
    // it into 4.
    if (same)
        params.set("pad_mode", "SAME");
    params.blobs = { weights, b };
    return add(params, QStringLiteral("Convolution"), { from }, out);
}

int NetBuilder::depthwise(int from, const QString &filter, int stride, bool same)
{
    const std::vector<int> shape = m_weights.shape(filter);
    // The last dimension must be 1: one filter per input channel, so the output has as many
    // channels as the input.
    if (shape.size() != 4 || shape[3] != 1 || (channels(from) && channels(from) != shape[2]))
        return fail(QStringLiteral("missing or misshapen filter ") + filter);
    const int kh = shape[0], kw = shape[1], c = shape[2];
    const float *source = m_weights.tensor(filter).ptr<float>();
    const int sizes[] = { c, 1, kh, kw };
    cv::Mat weights(4, sizes, CV_32F);
    float *target = weights.ptr<float>();
    for (int y = 0; y < kh; ++y)
        for (int x = 0; x < kw; ++x)
            for (int i = 0; i < c; ++i)
                target[(i * kh + y) * kw + x] = source[(y * kw + x) * c + i];

    cv::dnn::LayerParams params;
    params.set("kernel_h", kh);
    params.set("kernel_w", kw);
    params.set("stride", stride);
    params.set("num_output", c);
    // As many groups as channels makes each filter see its own channel only, which is why the
    // weights have 1 as their second dimension.
    params.set("group", c);
    params.set("bias_term", false);
    if (same)
        params.set("pad_mode", "SAME");
    params.blobs = { weights };
    return add(params, QStringLiteral("Convolution"), { from }, c);
}

int NetBuilder::relu(int from)
{
    cv::dnn::LayerParams params;
    return add(params, QStringLiteral("ReLU"), { from }, channels(from));
}

int NetBuilder::sum(std::initializer_list<int> from)
{
    cv::dnn::LayerParams params;
    params.set("operation", "sum");
    // The first input's channel count stands for the result, so all inputs should have the same
    // shape.
    return add(params, QStringLiteral("Eltwise"), from, from.size() ? channels(*from.begin()) : 0);
}

int NetBuilder::pool(int from, bool max, int kernel, int stride)
{
    cv::dnn::LayerParams params;
    params.set("pool", max ? "max" : "ave");
    params.set("kernel_size", kernel);
    params.set("stride", stride);
    // Rounds the output size down: 5 columns with kernel 2 and stride 2 give 2, not 3.
    params.set("ceil_mode", false);
    return add(params, QStringLiteral("Pooling"), { from }, channels(from));
}

int NetBuilder::globalAverage(int from)
{
    cv::dnn::LayerParams params;
    params.set("pool", "ave");
    params.set("global_pooling", true);
    return add(params, QStringLiteral("Pooling"), { from }, channels(from));
}

int NetBuilder::padEnd(int from, int extraChannels, int rows, int columns)
{
    cv::dnn::LayerParams params;
    // Pairs of before and after for batch, channels, rows and columns; only the after values are
    // set, so existing data keeps its position and zeros follow it.
    const int paddings[] = { 0, 0, 0, extraChannels, 0, rows, 0, columns };
    params.set("paddings", cv::dnn::DictValue::arrayInt(paddings, 8));
    params.set("value", 0.0);
    return add(params, QStringLiteral("Padding"), { from }, channels(from) + extraChannels);
}

int NetBuilder::dense(int from, const QString &weightsName, const QString &biasName)
{
    const std::vector<int> shape = m_weights.shape(weightsName);
    if (shape.size() != 2)
        return fail(QStringLiteral("missing or misshapen weights ") + weightsName);
    const int in = shape[0], out = shape[1];
    const cv::Mat source = m_weights.tensor(weightsName).reshape(1, in);
    // Stored as inputs by outputs, while InnerProduct wants one row per output, hence the
    // transpose.
    cv::Mat weights = source.t();
    const cv::Mat b = bias(biasName, out);
    if (!ok())
        return -1;
    cv::dnn::LayerParams params;
    params.set("num_output", out);
    params.set("bias_term", true);
    // Everything after the batch dimension is flattened into one vector, whose length must equal
    // the tensor's input count.
    params.set("axis", 1);
    params.blobs = { weights.clone(), b };
    return add(params, QStringLiteral("InnerProduct"), { from }, out);
}
