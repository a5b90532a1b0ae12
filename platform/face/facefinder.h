#pragma once

#include <opencv2/core.hpp>

#include <dlib/image_processing/frontal_face_detector.h>

// Finds the face box in the frames of one source with dlib's HOG face detector. The whole
// frame is searched only when no face is being followed (and every so often to catch a
// face that came closer); while none is followed, a coarse look at the halved frame decides
// whether the full search is worth it, so a video without a face costs a fraction of a
// search per frame. Otherwise a region around the last face is searched at a reduced
// scale over a few pyramid levels, which is many times cheaper. Small wobbles of the box of a
// followed face are damped, which steadies the landmarks. A frame without contrast is
// rejected without a search. Not thread-safe; one finder per processor. A copy starts where
// the original stands.
class FaceFinder
{
public:
    // Throws what dlib throws decoding its detector; the caller catches.
    FaceFinder();

    // Searches an 8-bit one-channel frame. On success sets the box in frame pixels and the
    // detector's score. Throws what dlib or OpenCV throw; the caller catches.
    bool find(const cv::Mat &grey, cv::Rect *face, double *score);
    // The whole image only, also trying it enlarged when it is small (still images).
    bool findInStill(const cv::Mat &grey, cv::Rect *face, double *score);
    // Forgets the followed face: the next frame starts a new sequence.
    void reset();

    // Whole-frame searches done since construction (for tests and the bench).
    int wholeSearches() const { return m_wholeSearches; }

private:
    explicit FaceFinder(const dlib::frontal_face_detector &detector);
    static const FaceFinder &prototype();

    bool searchWhole(const cv::Mat &grey, double upscale, cv::Rect *face, double *score);
    bool searchNear(const cv::Mat &grey, cv::Rect *face, double *score);
    // True when the frame may hold a face, by a cheap search of the reduced frame.
    bool glimpse(const cv::Mat &grey);
    static bool featureless(const cv::Mat &grey);
    static cv::Rect steadied(const cv::Rect &last, const cv::Rect &found);

    using Detector = dlib::frontal_face_detector;
    // The face detector's filters over a pyramid of 2/3 steps instead of 5/6: half the pixels.
    using CoarseDetector = dlib::object_detector<dlib::scan_fhog_pyramid<dlib::pyramid_down<3>>>;
    Detector m_wholeDetector;
    CoarseDetector m_coarseDetector;
    Detector m_nearDetector;
    cv::Rect m_last;
    int m_framesSinceWhole = 0; // set by the constructor's reset()
    int m_wholeSearches = 0;
};
