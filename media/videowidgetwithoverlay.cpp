#include "videowidgetwithoverlay.h"

#include "facedetection.h"
#include "framerenderer.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

VideoWidgetWithOverlay::VideoWidgetWithOverlay(QWidget *parent)
    : VideoWidget(parent), m_overlay(new QLabel(this))
{
    gridLayout()->addWidget(m_overlay, 1, 0, Qt::AlignCenter);
}

void VideoWidgetWithOverlay::setFaceDetection(const FaceDetection &face)
{
    m_overlay->setFixedSize(renderer()->drawnWidth(), renderer()->drawnHeight());
    const QImage picture = facePicture(frameSize(), face);
    m_overlay->setPixmap(QPixmap::fromImage(
        picture.scaled(m_overlay->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}

// The face's landmarks in frame pixels on a transparent picture of the frame's size: the
// picture the export overlays draw too; the shared drawing function may replace this.
QImage VideoWidgetWithOverlay::facePicture(const QSize &size, const FaceDetection &face)
{
    QImage picture(size, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    if (!face.success || picture.isNull())
        return picture;
    QPainter painter(&picture);
    painter.setBrush(QColor(QStringLiteral("#FFF")));
    painter.setPen(QPen(QColor(QStringLiteral("#159")), 1));
    const int count = qMin(68, face.landmarks.size());
    for (int i = 0; i < count; ++i)
        painter.drawEllipse(face.landmarks.at(i), 4, 4);
    return picture;
}
