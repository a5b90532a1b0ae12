#pragma once

#include <QMutex>
#include <QString>

#include <opencv2/dnn.hpp>

#include <array>
#include <vector>

// The face expression network of the face-api package (a small convolutional network on a
// 112x112 colour face): seven probabilities in the network's own class order.
//
// Threading: every call may come from any thread; runs are serialised by an internal mutex.
class ExpressionNet
{
public:
    enum Expression { Neutral, Happy, Sad, Angry, Fearful, Disgusted, Surprised, ExpressionCount };
    using Probabilities = std::array<float, ExpressionCount>;
    static constexpr int inputSize = 112;

    // Builds the network from a weights manifest and its binary file; false, with error() saying
    // why, for missing or broken files.
    bool load(const QString &manifestPath);
    bool isLoaded() const { return !m_net.empty(); }
    QString error() const { return m_error; }

    // The network's input for a face: the square around the landmarks' bounding box (68 points,
    // relative to the image) with a margin, black where it leaves the image, at the input size,
    // in RGB order. Empty when the landmarks give no box.
    static cv::Mat inputFor(const cv::Mat &image, const std::vector<cv::Point2f> &landmarks);

    // The probabilities of an input made by inputFor (or any 8-bit RGB image of the input size);
    // false for another image or a failed run.
    bool run(const cv::Mat &input, Probabilities &probabilities);

private:
    mutable QMutex m_mutex;
    cv::dnn::Net m_net;
    QString m_error;
};
