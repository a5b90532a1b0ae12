#pragma once

#include <QHash>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

// The named weight tensors of a network stored as a TensorFlow.js weights manifest (a JSON list
// of groups, each naming its binary files and the tensors they hold in order) and its binary
// files. Quantised tensors (uint8 or uint16 with scale and minimum) are expanded to floats.
//
// A tensor is a continuous CV_32F matrix of one row; its shape is kept apart, in the manifest's
// order (for convolution filters: height, width, input channels, output channels).
//
// Threading: load on one thread; a loaded object may be read from any thread.
class NetWeights
{
public:
    // Reads the manifest and the binary files beside it. False, with error() saying why, for a
    // missing or unreadable file, a malformed manifest, an unknown type, or binary files whose
    // size does not match the tensors; nothing of a failed load is kept.
    bool load(const QString &manifestPath);

    bool isEmpty() const { return m_tensors.isEmpty(); }
    QString error() const { return m_error; }
    bool contains(const QString &name) const { return m_tensors.contains(name); }
    // The tensor's values, empty when there is none of that name.
    cv::Mat tensor(const QString &name) const;
    std::vector<int> shape(const QString &name) const;

private:
    struct Tensor
    {
        std::vector<int> shape;
        cv::Mat values;
    };

    bool fail(const QString &error);

    QHash<QString, Tensor> m_tensors;
    QString m_error;
};
