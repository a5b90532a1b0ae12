#pragma once

#include <QMutex>
#include <QString>

#include <opencv2/dnn.hpp>

#include <vector>

// Where the eyes are, as fractions of the side, in an aligned face and in the recognition
// network's chip: the eye distance, the eyes' height and the point between them across. The
// chip is dlib's face chip (padding 0.25; measured with dlib's own chip mapping on fixture
// faces: its mean face sits a little left of the middle); FaceProcessor aligns faces the same
// way, so by default the mapping is a plain resize.
struct FaceChipGeometry
{
    double alignedEyeDistance = 0.36;
    double alignedEyeHeight = 0.32;
    double alignedEyeMiddle = 0.476;
    double chipEyeDistance = 0.36;
    double chipEyeHeight = 0.32;
    double chipEyeMiddle = 0.476;
};

// The face recognition network of the face-api package (a residual network, dlib's face
// descriptor model): a 150x150 colour face chip in, 128 descriptor values out; faces of one
// person lie close together in Euclidean distance.
//
// The chip is the face aligned as dlib's face chips are: eyes level, the eye centres at
// chipLeftEye and chipRightEye of the 150 pixel side.
//
// Threading: every call may come from any thread; runs are serialised by an internal mutex.
class RecognitionNet
{
public:
    static constexpr int inputSize = 150;
    static constexpr int descriptorSize = 128;

    // Builds the network from a weights manifest and its binary file; false, with error() saying
    // why, for missing or broken files.
    bool load(const QString &manifestPath);
    bool isLoaded() const { return !m_net.empty(); }
    QString error() const { return m_error; }

    // The chip of an aligned face (any size, grey or colour, 8-bit): scaled and shifted so the
    // eyes land where the chip has them, black outside, in RGB order. Empty for an empty image
    // or a geometry that is no scale.
    static cv::Mat chipFromAligned(const cv::Mat &aligned,
                                   const FaceChipGeometry &geometry = FaceChipGeometry());

    // The descriptor (one CV_32F row of 128) of an 8-bit RGB image of the input size; empty for
    // another image or a failed run.
    cv::Mat run(const cv::Mat &input);

private:
    mutable QMutex m_mutex;
    cv::dnn::Net m_net;
    QString m_error;
};
