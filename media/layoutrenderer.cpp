/*
 * Passes the parent to QObject; the drawing itself is left to subclasses.
 */
#include "layoutrenderer.h"

LayoutRenderer::LayoutRenderer(QObject *parent) : QObject(parent) { }
