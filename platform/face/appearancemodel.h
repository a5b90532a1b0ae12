#pragma once

#include "expressionnet.h"

#include <QList>
#include <QMutex>
#include <QPoint>
#include <QString>

#include <opencv2/core.hpp>

#include <array>

// The emotion engine's look at the face itself: the expression network's probabilities,
// filed under the engine's emotion ids (sx::EmotionId), and how far a face has moved from the
// person's neutral face in them.
//
// The network's weights are read from the model folder at construction; without them the model
// is not loaded and the engine measures geometry alone.
//
// Threading: every call may come from any thread (the network serialises its runs).
class AppearanceModel
{
public:
    static constexpr int idCount = 7;
    using Values = std::array<double, idCount>;

    AppearanceModel();

    bool isLoaded() const { return m_net.isLoaded(); }

    // The probabilities of a face (landmarks relative to the image) by engine id; false when
    // the model is not loaded or the face cannot be read.
    bool probabilities(const cv::Mat &face, const QList<QPoint> &landmarks, Values &values);
    // The same for the next frame of a sequence: while the face has hardly moved or changed
    // since the last call (about the same crop size, every landmark within a small share of
    // the crop's width, a coarse grey picture of the crop nearly the same) the last call's
    // probabilities stand, at most maxReuse times in a row; so the network reads at least
    // every third analysed frame (in a video pass 120 ms at 25 fps, less than an expression
    // takes to form), and every other photograph or changed face.
    bool sequenceProbabilities(const cv::Mat &face, const QList<QPoint> &landmarks, Values &values);
    static constexpr int maxReuse = 2;

    // Per engine id, how much of what the neutral face left open an expression has taken
    // (0..1): (p - neutral) / (1 - neutral), never below 0. Id 0 (neutral) stays 0.
    static Values activation(const Values &face, const Values &neutral);

    // The folder of the network files: "model" beside the program unless set.
    static QString modelFolder();
    static void setModelFolder(const QString &folder);

private:
    struct Recent
    {
        bool valid = false;
        cv::Size size;
        QList<QPoint> landmarks;
        Values values {};
        cv::Mat thumbnail;
        int reused = 0;
    };
    static cv::Mat thumbnailOf(const cv::Mat &face);
    bool stillFits(const cv::Mat &face, const cv::Mat &thumbnail,
                   const QList<QPoint> &landmarks) const;

    ExpressionNet m_net;
    QMutex m_recentMutex;
    Recent m_recent;
};
