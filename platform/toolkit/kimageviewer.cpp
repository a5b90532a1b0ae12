/*
 * Paints one image as large as the widget allows; the target rectangle is computed afresh at each
 * paint, so a resize needs no stored state.
 */
#include "kimageviewer.h"

#include <QPainter>

KImageViewer::KImageViewer(QWidget *parent) : QWidget(parent)
{
    // Mouse events pass to whatever lies underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

KImageViewer::KImageViewer(const QImage &image, QWidget *parent) : KImageViewer(parent)
{
    m_image = image;
}

void KImageViewer::setImage(const QImage &image)
{
    m_image = image;
    update();
}

QRect KImageViewer::imageRect() const
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return QRect();
    // A 200x100 image in a 100x100 widget scales to 100x50 and starts at y 25.
    const QSize size = m_image.size().scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void KImageViewer::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), m_image);
}

QSize KImageViewer::sizeHint() const
{
    return m_image.isNull() ? QSize(100, 100) : m_image.size();
}
