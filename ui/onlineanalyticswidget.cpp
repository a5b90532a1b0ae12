/*
 * Runs each camera frame through the registered renderers and hands the result to the holder
 * behind the viewer.
 */
#include "onlineanalyticswidget.h"

#include "imageholder.h"
#include "imageholderviewer.h"
#include "onlinerenderer.h"

#include <QHBoxLayout>

OnlineAnalyticsWidget::OnlineAnalyticsWidget(QWidget *parent)
    : QWidget(parent), m_holder(new ImageHolder(nullptr))
{
    m_viewer = new ImageHolderViewer(m_holder, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_viewer);
}

OnlineAnalyticsWidget::~OnlineAnalyticsWidget()
{
    // The viewer was given the holder, so it goes first; left to the QWidget destructor, it would
    // outlive the holder.
    delete m_viewer;
    delete m_holder;
}

void OnlineAnalyticsWidget::addRenderer(OnlineRenderer *renderer)
{
    if (renderer && !m_renderers.contains(renderer))
        m_renderers << renderer;
}

void OnlineAnalyticsWidget::removeRenderer(OnlineRenderer *renderer)
{
    // Must happen before a renderer is destroyed, as setImage calls every stored pointer.
    m_renderers.removeAll(renderer);
}

void OnlineAnalyticsWidget::setImage(const QImage &image)
{
    // A null frame leaves the last picture in place.
    if (image.isNull())
        return;
    QImage drawn = image.convertToFormat(QImage::Format_RGB32);
    for (OnlineRenderer *renderer : qAsConst(m_renderers))
        renderer->render(&drawn);
    m_holder->setImage(drawn);
}
