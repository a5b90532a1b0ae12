#pragma once

#include "netweights.h"

#include <QString>

#include <opencv2/dnn.hpp>

#include <initializer_list>

// Builds an OpenCV dnn network layer by layer from the tensors of NetWeights, so that a network
// stored for TensorFlow.js runs on OpenCV's own layers. Filters are stored height, width, input,
// output (TensorFlow's order) and turned into OpenCV's output, input, height, width here.
//
// Every call returns the new layer's id (the network's input is 0), or -1 once anything failed:
// a missing tensor, a shape that does not fit, an OpenCV error. A failed builder stays failed
// and error() says why.
//
// Threading: one thread builds; the finished network is the caller's.
class NetBuilder
{
public:
    explicit NetBuilder(const NetWeights &weights);

    // A convolution with TensorFlow's "same" padding (same: true) or none. bias and the scale
    // pair may be empty names; a scale (per output channel weights and biases, as a batch
    // normalisation leaves them) is folded into the filters.
    int conv(int from, const QString &filters, const QString &bias, int stride, bool same,
             const QString &scaleWeights = QString(), const QString &scaleBiases = QString());
    // A depthwise convolution (one filter per channel, no bias).
    int depthwise(int from, const QString &filter, int stride, bool same);
    int relu(int from);
    int sum(std::initializer_list<int> from);
    // Pooling without padding, rounding the output size down as TensorFlow's "valid" does.
    int pool(int from, bool max, int kernel, int stride);
    int globalAverage(int from);
    // Zeros after the last channel, row and column.
    int padEnd(int from, int channels, int rows, int columns);
    // A fully connected layer on the flattened input; weights are stored input, output.
    int dense(int from, const QString &weights, const QString &bias = QString());

    // The output channels of a layer built here (0 for the input or an unknown id).
    int channels(int layer) const;
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    cv::dnn::Net net() const { return m_net; }

private:
    int add(cv::dnn::LayerParams &params, const QString &type, std::initializer_list<int> from,
            int channels);
    int fail(const QString &error);
    cv::Mat bias(const QString &name, int count);

    const NetWeights &m_weights;
    cv::dnn::Net m_net;
    QHash<int, int> m_channels;
    QString m_error;
    int m_count = 0;
};
