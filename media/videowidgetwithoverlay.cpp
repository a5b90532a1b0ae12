/*
 * Draws the landmarks at the live frame's size and scales that picture to the renderer's drawn
 * size, so that both cover the same area.
 */
#include "videowidgetwithoverlay.h"

#include "facedetection.h"
#include "framerenderer.h"
#include "headposedrawing.h"

#include <QGridLayout>
#include <QLabel>

VideoWidgetWithOverlay::VideoWidgetWithOverlay(QWidget *parent)
    : VideoWidget(parent), m_overlay(new QLabel(this))
{
    gridLayout()->addWidget(m_overlay, 1, 0, Qt::AlignCenter);
}

void VideoWidgetWithOverlay::setFaceDetection(const FaceDetection &face)
{
    // Set at each call, because the scaling below takes its target from the label.
    m_overlay->setFixedSize(renderer()->drawnWidth(), renderer()->drawnHeight());
    const QImage picture = landmarkOverlayImage(frameSize(), face);
    m_overlay->setPixmap(QPixmap::fromImage(
        picture.scaled(m_overlay->size(), Qt::KeepAspectRatio, Qt::FastTransformation)));
}
