#pragma once

#include "headposeestimator.h"

#include <opencv2/core.hpp>

#include <array>
#include <deque>
#include <vector>

// Action units from landmark geometry. The head's turn is taken out first (each landmark's
// offset from the turned mean face, carried back into the face plane), then the landmarks are
// brought into the frame of the mean face (FaceModel) by a similarity fitted on points that
// expressions hardly move, so every measure is in millimetres of an average face whatever the
// face's size, position and roll.
// Each AU is a displacement of one or more measures from a neutral baseline, past a
// tolerance, scaled to intensity 0..5 and to a normed value 0..100 (20 per intensity point).
//
// The baseline starts as the population's neutral face and adapts to the person within a
// sequence: the measures of calm frames (no AU above a low level) are collected, and their
// median takes over from the population values as the frames accumulate, while the tolerance
// shrinks from the spread between people towards the spread within one face.
// Not thread-safe; one per processor.
class AuEstimator
{
public:
    static constexpr int auCount = 18;

    enum Measure {
        BrowInnerHeight, // inner brow ends above the inner eye corners
        BrowOuterHeight, // outer brow ends above the outer eye corners
        BrowMiddleHeight, // middle of the brows above the eye corners
        BrowGap, // distance between the inner brow ends
        EyeOpening, // lid to lid
        UpperLidHeight, // upper lid above the corners
        LowerLidDepth, // lower lid below the corners
        MouthWidth, // corner to corner
        CornerDepth, // mouth corners below the nose base
        CornerBelowUpperLip, // mouth corners below the middle of the upper lip's inner edge
        UpperLipDepth, // upper lip below the nose base
        NoseWingDepth, // nose wings below the inner eye corners
        LipGap, // inner lips apart
        ChinDepth, // chin below the nose base
        LipThickness, // red of both lips
        ChinBelowLip, // chin below the lower lip
        measureCount
    };
    using Measures = std::array<float, measureCount>;

    struct Result
    {
        std::array<float, auCount> intensity {};
        std::array<bool, auCount> presence {};
        std::array<int, auCount> normed {};
    };

    // One AU's tolerance on its displacement between people (the spread of neutral faces:
    // against the population's neutral face only a clear movement counts) and within one
    // face (against the person's own neutral face), and the displacement per intensity point.
    struct AuScale
    {
        double populationTolerance = 0;
        double personalTolerance = 0;
        double unit = 1;
    };
    static AuScale scale(int au);

    // The measures of a face from its 68 landmarks in frame pixels, with the head's turn taken
    // out first; the first form fits the pose itself.
    static Measures measure(const std::vector<cv::Point2f> &landmarks);
    static Measures measure(const std::vector<cv::Point2f> &landmarks,
                            const HeadPoseEstimator::Pose &pose);
    // The neutral face of the population.
    static const Measures &populationNeutral();
    // How far a face has moved from a baseline in each AU's direction, before the tolerance
    // and the scaling (millimetres of the mean face, or a share of the eye opening).
    static std::array<double, auCount> displacements(const Measures &face,
                                                     const Measures &baseline);
    // AUs of a face against a baseline, with the given share (0..1) of the personal tolerance.
    static Result evaluate(const Measures &face, const Measures &baseline, double personal);

    // AUs of a still image against the calibration, or the population without one; the
    // baseline does not adapt.
    Result evaluateStill(const Measures &face) const;
    // AUs of the next frame of the sequence; calm frames feed the baseline.
    Result estimate(const Measures &face);
    // A new sequence: back to the population's neutral face (or the calibration).
    void reset();
    // Calibrates on a known neutral face of the person: it becomes the baseline at once.
    void setNeutral(const Measures &face);

private:
    // Measures of landmarks already in the mean face's frame.
    static Measures measureAligned(const std::vector<cv::Point2f> &points);
    const Measures &currentBaseline();
    Measures medianBaseline() const;
    double personalShare() const;

    std::deque<Measures> m_calm; // measures of calm frames, the newest last
    size_t m_added = 0; // calm frames seen in the sequence
    size_t m_baselineAt = 0; // m_added when m_baseline was computed
    Measures m_baseline {};
    bool m_calibrated = false;
    Measures m_neutral {};
};
