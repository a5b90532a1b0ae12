#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include "recognitionnet.h"

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

// Tells faces of known persons apart. Each face is an aligned face as the face processor makes
// it (FaceProcessor::getLastAlignedFace: dlib's face chip layout; grey or colour, any size),
// turned grey, mapped onto the 150 pixel chip of the face recognition network (RecognitionNet)
// and described by the network's 128 values. The classifier holds databases of such
// descriptors, each face filed under a person index; a compared face gets a score in percent
// per person from the Euclidean distance to the mean descriptor of that person's faces (see
// model/e.pm).
//
// Model files (OpenCV YAML): e.p names the network's weights manifest (beside it), e.n how an
// aligned face maps onto the chip, e.pm the score model. Without the network (missing or broken
// weights, or e.p) the classifier describes nothing: isModelLoaded() is false, faces are
// refused and comparisons are empty, and one debug line says so. A missing or unreadable e.n or
// e.pm leaves the built-in values of that file in place, logged, and isModelLoaded() false.
//
// Threading: not thread-safe; one thread uses a classifier (the identification worker). No
// exception leaves it: failures give false or an empty map.
class CaffeFaceClassifier : public QObject
{
    Q_OBJECT
public:
    // faceSide: the side in pixels of the aligned faces (other sizes are scaled to it);
    // maxFaces: the most faces one database holds; channels: 1 or 3, accepted for compatibility
    // (descriptors are always taken on the grey face, as the database stores faces grey);
    // minFaceSide: smaller images are refused. meanFile and labelFile are accepted for
    // compatibility and must be empty or name an existing file; they do not change the result.
    CaffeFaceClassifier(const QString &paramsFile, const QString &normFile,
                        const QString &scoreModelFile, const QString &meanFile, int faceSide,
                        int maxFaces, const QString &labelFile, int channels, int minFaceSide,
                        QObject *parent = nullptr);
    ~CaffeFaceClassifier() override;

    bool isModelLoaded() const { return m_modelLoaded; }
    // Whether faces can be described at all (the network loaded).
    bool isNetworkLoaded() const { return m_net->isLoaded(); }

    // Files the face under the person in the database; false for an empty or too small image,
    // a negative person, a missing database or a full one.
    bool setImageToBase(const cv::Mat &face, int person, int database);
    // Drops every database.
    void resetAll();
    // Adds an empty database and returns its index (the first is 0).
    int addNewDatabase();
    int databaseCount() const { return int(m_databases.size()); }
    int faceCount(int database) const;

    // Score (0..100) per person index of the database; empty for an empty face, a missing or
    // empty database, or a failure.
    QMap<int, int> compareToDatabase2(const cv::Mat &face, int database) const;

    // The Euclidean distance of two faces' descriptors; negative on failure.
    double distance(const cv::Mat &a, const cv::Mat &b) const;

private:
    struct Entry
    {
        int person;
        cv::Mat descriptor;
    };
    struct ScoreModel
    {
        double distanceCentre = 0.5;
        double distanceScale = 0.04;
    };

    bool loadModel(const QString &params, const QString &norm, const QString &scoreModel);
    cv::Mat describe(const cv::Mat &face) const;
    int score(double distance) const;

    std::unique_ptr<RecognitionNet> m_net;
    FaceChipGeometry m_geometry;
    ScoreModel m_score;
    bool m_modelLoaded = false;
    int m_faceSide = 160;
    int m_maxFaces = 4096;
    int m_minFaceSide = 19;
    std::vector<std::vector<Entry>> m_databases;
};
