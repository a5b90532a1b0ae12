/*
 * Gives a network camera its names and its default frame sizes.
 */
#include "ipcamera.h"

IPCamera::IPCamera(const QString &name, QObject *parent) : Camera(parent)
{
    setObjectName(name);
    setMoniker(name);
    setFrameSizes({ QSize(640, 480), QSize(1280, 720), QSize(1920, 1080) });
}
