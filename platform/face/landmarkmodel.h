#pragma once

#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

// The 68-point landmark model (dlib's cascade of regression trees), loaded from disk once per
// process and shared by every face processor: the model is about 45 MB in memory, and the
// batch makes one processor per video.
//
// The trees are kept in a few flat arrays rather than in dlib's vector per tree and matrix per
// leaf: a fit reads one leaf of each of the 5000 trees, and scattered small blocks made it
// wait on memory for most of its time. The arithmetic is dlib's, step for step, so the points
// are the ones dlib's shape predictor gives.
// Thread-safe: shared() may be called from any thread; a loaded model is only read.
class LandmarkModel
{
public:
    ~LandmarkModel();

    // The loaded model, or null when no model file could be read (then it is tried again on
    // the next call, so installing the file later helps without a restart).
    static std::shared_ptr<const LandmarkModel> shared();
    // Reads one model file; null when it is unreadable or not a 68-point model.
    static std::shared_ptr<const LandmarkModel> read(const QString &path);

    // Where the model is looked for: the model/ folder beside the program first, then the
    // file of Debian's libdlib-data.
    static QStringList candidatePaths();

    // How many times a model file has been read in this process (at most once on success).
    static int loadCount();

    int pointCount() const;
    // The points of the face in the box, in pixels of the 8-bit one-channel image, rounded
    // to whole pixels as dlib rounds them. Empty for an image of another type.
    std::vector<cv::Point2f> fit(const cv::Mat &grey, const cv::Rect &box) const;

private:
    struct Data;
    explicit LandmarkModel(std::unique_ptr<const Data> data);

    std::unique_ptr<const Data> d;
};
