#include "camera.h"

#include "camerawatcher.h"

#include <QMutexLocker>

Camera::Camera(QObject *parent) : QObject(parent) { }

Camera::~Camera()
{
    // First thing, so no reader of the registry can reach a camera being torn down.
    CameraWatcher::Instance()->removeCamera(this);
}

QString Camera::getMoniker() const
{
    QMutexLocker lock(&m_mutex);
    return m_moniker;
}

QList<QSize> Camera::getFrameSizes() const
{
    QMutexLocker lock(&m_mutex);
    return m_sizes;
}

void Camera::setMoniker(const QString &moniker)
{
    QMutexLocker lock(&m_mutex);
    m_moniker = moniker;
}

void Camera::setFrameSizes(const QList<QSize> &sizes)
{
    QMutexLocker lock(&m_mutex);
    m_sizes = sizes;
}
