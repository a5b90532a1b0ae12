/*
 * Stores the frame count and hands table and parent to the base.
 */
#include "slidingrenderer.h"

SlidingRenderer::SlidingRenderer(int frameCount, NumericTableCSV *table, QObject *parent)
    : AnalyticsRenderer(table, parent), m_frameCount(frameCount)
{ }
