/*
 * Passes the parent to QObject; subclasses supply the drawing in render().
 */
#include "onlinerenderer.h"

OnlineRenderer::OnlineRenderer(QObject *parent) : QObject(parent) { }
