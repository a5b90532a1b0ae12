#pragma once

#include "camera.h"

// A network camera, listed to clients of the live feed under its name. It offers the
// common frame sizes 640x480, 1280x720 and 1920x1080 unless told otherwise.
//
// Threading: as Camera.
class IPCamera : public Camera
{
    Q_OBJECT

public:
    IPCamera(const QString &name, QObject *parent = nullptr);

    void setSizes(const QList<QSize> &sizes) { setFrameSizes(sizes); }
};
