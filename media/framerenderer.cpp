/*
 * Paints a borrowed image centred in the widget, working out its place again on each paint so that
 * a resize needs no stored geometry.
 */
#include "framerenderer.h"

#include <QPainter>
#include <QVBoxLayout>

#include <climits>

FrameRenderer::FrameRenderer(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QWidget(this));
}

void FrameRenderer::setImage(QImage *image)
{
    m_image = image;
    update();
}

QSize FrameRenderer::sizeHint() const
{
    // As large as the layout allows.
    return QSize(INT_MAX, INT_MAX);
}

QRect FrameRenderer::fittedRect(const QSize &widgetSize, const QSize &imageSize)
{
    const double w = widgetSize.width();
    const double h = widgetSize.height();
    const double iw = imageSize.width();
    const double ih = imageSize.height();
    if (iw <= 0 || ih <= 0 || h <= 0)
        return QRect();
    // The tighter side sets the scale: 200x100 in a 100x100 widget compares 2 > 1, takes 0.5 from
    // the widths and lands as 100x50 at (0, 25).
    const double scale = iw / ih > w / h ? w / iw : h / ih;
    const int drawnWidth = int(iw * scale);
    const int drawnHeight = int(ih * scale);
    return QRect((widgetSize.width() - drawnWidth) / 2, (widgetSize.height() - drawnHeight) / 2,
                 drawnWidth, drawnHeight);
}

void FrameRenderer::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_image || m_image->isNull())
        return;
    const QRect target = fittedRect(size(), m_image->size());
    // Recorded only when an image is painted; otherwise the sizes of the last paint stay.
    m_drawnWidth = target.width();
    m_drawnHeight = target.height();
    QPainter painter(this);
    painter.drawImage(target, *m_image);
}
