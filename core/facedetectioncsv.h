#pragma once

#include "facedetection.h"
#include "numerictablecsv.h"

#include <QString>
#include <QStringList>

// The per-frame results table of one source (a video, an image folder or a recording),
// bound to the file it was constructed for. Row r holds frame r.
//
// Columns: the 19 fixed columns ("frame" ... "pose_Rz"), three per AU ("_r", "_c", "_n") in
// the key order of FaceProcessor::AUNames(), the six emotions, then "x0", "y0" ... "x69",
// "y69". A table loaded from a file keeps that file's header row; the AU cells are always
// addressed by their standard positions, every other cell by name.
//
// Note: the static headers() is the standard list; the header row of this table is
// NumericTableCSV::headers().
//
// Threading: construction, headers(), setDetection and detectionAt run on the GUI thread.
// The cells themselves are guarded by the base table's lock; a worker that reads and
// writes cells through the base while the owner saves is the owner's arrangement.
class FaceDetectionCSV : public NumericTableCSV
{
    Q_OBJECT
public:
    // Loads the file at path; a missing or unreadable file gives an empty table with the
    // standard columns.
    explicit FaceDetectionCSV(const QString &path, QObject *parent = nullptr);

    // The standard column list, built on the first call.
    static QStringList headers();

    QString path() const { return m_path; }

    // Writes the record into the row of its frame number. Without success only "frame",
    // "face_id", "timestamp", "confidence" and "success" are written; the row's other cells
    // keep their values. With save the file at path() is brought up to date: a new last row
    // is appended, anything else rewrites the file atomically. A failed save is ignored
    // (the rows stay in memory and the next save writes them).
    void setDetection(const FaceDetection &detection, bool save);

    // The record of a row: always landmarkCount landmarks and one value per AU of AUNames() when
    // the success cell is exactly 1; otherwise only frame, face id, timestamp, confidence and
    // success are set. Unreadable or missing cells read as 0.
    FaceDetection detectionAt(int row) const;

    static constexpr int landmarkCount = FaceDetection::landmarkCount;
    static const int fixedColumnCount = 19;

private:
    QString m_path;
};
