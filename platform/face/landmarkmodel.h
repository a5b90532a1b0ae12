#pragma once

#include <QString>

#include <memory>

namespace dlib {
class shape_predictor;
}

// The 68-point landmark model, loaded from disk once per process and shared by every face
// processor: the model is about 100 MB in memory, and the batch makes one processor per video.
// Thread-safe: shared() may be called from any thread; the predictor itself is only read.
class LandmarkModel
{
public:
    // The loaded model, or null when no model file could be read (then it is tried again on
    // the next call, so installing the file later helps without a restart).
    static std::shared_ptr<const dlib::shape_predictor> shared();

    // Where the model is looked for: the model/ folder beside the program first, then the
    // file of Debian's libdlib-data.
    static QStringList candidatePaths();

    // How many times a model file has been read in this process (at most once on success).
    static int loadCount();
};
