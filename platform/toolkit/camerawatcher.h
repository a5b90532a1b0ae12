#pragma once

#include <QList>
#include <QReadWriteLock>
#include <QSize>
#include <QString>

class Camera;

// What a client needs to know of a registered camera, copied out under the registry's
// lock.
struct CameraDescription
{
    bool valid = false;
    QString moniker;
    QList<QSize> frameSizes;
};

// The process-wide camera registry, in the order cameras were added.
//
// Threading: every member is safe from any thread. Cameras are added and destroyed on the
// GUI thread while HTTP connection threads read the registry. A pointer from getByIndex
// is only good while the camera lives; readers on other threads use describe or
// getCameraNameByIndex, which copy the data while the camera cannot go away.
class CameraWatcher
{
public:
    static CameraWatcher *Instance();

    // Registers a camera once; null and repeated cameras are ignored.
    void addCamera(Camera *camera);
    void removeCamera(Camera *camera);
    int count() const;
    // The camera at index, or null outside the registry.
    Camera *getByIndex(int index) const;
    // The moniker of the camera at index, or empty outside the registry.
    QString getCameraNameByIndex(int index) const;
    CameraDescription describe(int index) const;

private:
    CameraWatcher() = default;

    mutable QReadWriteLock m_lock;
    QList<Camera *> m_cameras;
};
