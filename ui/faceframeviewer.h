#pragma once

#include "frameviewer.h"
#include "klist.h"

#include <QMetaType>
#include <QString>

class FaceBoxRenderer;
class FacePointsRenderer;

// The frame viewer of an analysed video: the head-pose box and the landmarks of the results
// table on each frame, and a context menu to take the shown face as the neutral face, to ask
// for the best neutral frames, or to mark the face as a false sample of an emotion.
//
// Threading: GUI thread (the fetch as in FrameViewer).
class FaceFrameViewer : public FrameViewer
{
    Q_OBJECT

public:
    explicit FaceFrameViewer(QWidget *parent = nullptr);
    ~FaceFrameViewer() override;

    void setFaceData(NumericTableCSV *table);
    FaceBoxRenderer *faceBoxRenderer() const { return m_faceBoxRenderer; }
    FacePointsRenderer *facePointsRenderer() const { return m_facePointsRenderer; }
    // The menu's false-sample entry for the emotion key: emits falseSampleSelected with the
    // shown frame and the 70 landmark points of its table row.
    void captureFalseSample(const QString &key);
    // Every overlay (enabled or not) and the menu that use old move to replacement, so that
    // old can be released once no fetch reads it.
    void replaceTable(NumericTableCSV *old, NumericTableCSV *replacement);

signals:
    void neutralFaceSelected(cv::Mat face);
    void requestBest();
    void falseSampleSelected(QString name, cv::Mat sample, KList<cv::Point2f> points);

private:
    void showMenu(const QPoint &pos);

    FaceBoxRenderer *m_faceBoxRenderer = nullptr;
    FacePointsRenderer *m_facePointsRenderer = nullptr;
    NumericTableCSV *m_table = nullptr;
    QMetaObject::Connection m_menuConnection;
};

// The menu's signals carry both across queued connections.
Q_DECLARE_METATYPE(cv::Mat)
Q_DECLARE_METATYPE(KList<cv::Point2f>)
