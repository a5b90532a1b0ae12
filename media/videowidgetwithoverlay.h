#pragma once

#include "videowidget.h"

struct FaceDetection;
class QLabel;

// A VideoWidget with the landmarks of the last analysed face laid over the picture.
// GUI thread only.
class VideoWidgetWithOverlay : public VideoWidget
{
    Q_OBJECT

public:
    explicit VideoWidgetWithOverlay(QWidget *parent = nullptr);

    void setFaceDetection(const FaceDetection &face);
    QLabel *overlay() const { return m_overlay; }

private:
    QLabel *m_overlay = nullptr;
};
