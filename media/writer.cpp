/*
 * Applies the stored renderers to one image in list order, skipping null entries, so later ones
 * work on earlier results.
 */
#include "writer.h"

#include "layoutrenderer.h"

Writer::Writer(QObject *parent) : QObject(parent) { }

void Writer::setRenderers(const QList<LayoutRenderer *> &renderers)
{
    m_renderers = renderers;
}

void Writer::renderAll(cv::Mat &image, NumericTableCSV *table, int frame)
{
    for (LayoutRenderer *renderer : qAsConst(m_renderers)) {
        if (renderer)
            renderer->render(image, table, frame);
    }
}
