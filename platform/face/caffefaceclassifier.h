#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <opencv2/core.hpp>

#include <vector>

// Tells faces of known persons apart. Each face (grey or colour, any size; an eye-aligned crop
// of the face works best) is normalised to a square grey image, equalised (CLAHE), and
// described by OpenCV's LBP histograms fused with a HOG descriptor. The classifier holds
// databases of such descriptors, each face filed under a person index; a compared face gets a
// score in percent per person from the distance to that person's nearest face and from how much
// nearer that is than the nearest other person (see model/e.pm).
//
// Model files (OpenCV YAML): the descriptor parameters, the normalisation and the score model.
// A missing or unreadable file leaves the built-in values of that file in place and is logged;
// isModelLoaded() tells whether all three loaded.
//
// Threading: not thread-safe; one thread uses a classifier (the identification worker). No
// exception leaves it: failures give false or an empty map.
class CaffeFaceClassifier : public QObject
{
    Q_OBJECT
public:
    // faceSide: the side in pixels of the normalised face; maxFaces: the most faces one
    // database holds; channels: 1 or 3, the channels a colour input is reduced from before
    // descriptors are taken (descriptors are always grey); minFaceSide: smaller images are
    // refused. meanFile and labelFile are accepted for compatibility and must be empty or name
    // an existing file; they do not change the result.
    CaffeFaceClassifier(const QString &paramsFile, const QString &normFile,
                        const QString &scoreModelFile, const QString &meanFile, int faceSide,
                        int maxFaces, const QString &labelFile, int channels, int minFaceSide,
                        QObject *parent = nullptr);
    ~CaffeFaceClassifier() override;

    bool isModelLoaded() const { return m_modelLoaded; }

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

    // The descriptor distance (1 - cosine, 0..2) of two faces; negative on failure.
    double distance(const cv::Mat &a, const cv::Mat &b) const;

private:
    struct Entry
    {
        int person;
        cv::Mat descriptor;
    };
    struct Params
    {
        int lbpRadius = 1;
        int lbpNeighbours = 8;
        int lbpGrid = 8;
        double lbpWeight = 0.7071;
        int hogCell = 16;
        int hogBlock = 32;
        int hogBins = 9;
        double hogWeight = 0.7071;
        double cropFraction = 1.0;
        double claheClip = 2.0;
        int claheTiles = 4;
        double distanceCentre = 0.42;
        double distanceScale = 0.02;
        double ratioCentre = 0.90;
        double ratioScale = 0.03;
    };

    bool loadModel(const QString &params, const QString &norm, const QString &scoreModel);
    cv::Mat normalise(const cv::Mat &face) const;
    cv::Mat describe(const cv::Mat &face) const;
    int score(double distance, double ratio) const;

    Params m_params;
    bool m_modelLoaded = false;
    int m_faceSide = 160;
    int m_maxFaces = 4096;
    int m_channels = 1;
    int m_minFaceSide = 19;
    std::vector<std::vector<Entry>> m_databases;
};
