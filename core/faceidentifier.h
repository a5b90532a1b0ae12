#pragma once

#include <QMap>
#include <QObject>

#include <opencv2/core.hpp>

#include <atomic>

class CaffeFaceClassifier;

// Wraps the face classifier: creates it from the model files beside the program, fills its
// database, compares a face against it and picks the winner.
//
// Threading: the classifier calls (createClassifier, addImage, resetDatabase, compare) belong to
// the identification worker thread. threshold, setThreshold and isReady may be called from any
// thread (the identification panel sets the threshold from the GUI thread).
class FaceIdentifier : public QObject
{
    Q_OBJECT
public:
    explicit FaceIdentifier(QObject *parent = nullptr);
    ~FaceIdentifier() override;

    // Creates the classifier anew from "model/e.p", "model/e.n" and "model/e.pm" relative to the
    // working directory; false (and not ready) when "model/e.p" or the network it names is
    // missing.
    bool createClassifier();
    bool addImage(int person, const cv::Mat &image);
    void resetDatabase();
    // Score in percent per person index; empty when not ready or on any classifier failure.
    QMap<int, int> compare(const cv::Mat &image);

    int threshold() const { return m_threshold; }
    void setThreshold(int threshold) { m_threshold = threshold; }
    bool isReady() const { return m_ready; }

    // The key with the largest score above the threshold (the smallest such key on a tie),
    // -1 when no score is above it; scores of 0 or less never win.
    static int winner(const QMap<int, int> &scores, int threshold);

private:
    CaffeFaceClassifier *m_classifier = nullptr;
    std::atomic<int> m_threshold { 80 };
    std::atomic<bool> m_ready { false };
};
