#pragma once

#include "facedetection.h"

#include <QWidget>

class AfeProcessingThread;
class ProgressBarTable;
class QLabel;

// The camera tab's live panel: a bar per emotion and per action unit, and the head
// rotation of the last analysed frame, fed by the tab's own analysis worker.
//
// Threading: GUI thread; the worker's results arrive queued.
class EmotionAnalysisWidget : public QWidget
{
    Q_OBJECT

public:
    explicit EmotionAnalysisWidget(AfeProcessingThread *worker, QWidget *parent = nullptr);

    ProgressBarTable *emotionTable() const { return m_emotions; }
    ProgressBarTable *auTable() const { return m_aus; }
    QList<QLabel *> rotationLabels() const { return { m_x, m_y, m_z }; }

public slots:
    void showHeadRotation(const FaceDetection &detection);

private:
    QLabel *marginLabel(const QString &text);

    ProgressBarTable *m_emotions = nullptr;
    ProgressBarTable *m_aus = nullptr;
    QLabel *m_x = nullptr;
    QLabel *m_y = nullptr;
    QLabel *m_z = nullptr;
};
