/*
 * Keeps a list of camera pointers behind one read-write lock, which changes take for writing and
 * lookups for reading. The list does not own the cameras; the Camera destructor takes each one out
 * through removeCamera.
 */
#include "camerawatcher.h"

#include "camera.h"

CameraWatcher *CameraWatcher::Instance()
{
    // Never destroyed: cameras may unregister during static destruction.
    static CameraWatcher *instance = new CameraWatcher;
    return instance;
}

void CameraWatcher::addCamera(Camera *camera)
{
    if (!camera)
        return;
    QWriteLocker lock(&m_lock);
    if (!m_cameras.contains(camera))
        m_cameras << camera;
}

void CameraWatcher::removeCamera(Camera *camera)
{
    QWriteLocker lock(&m_lock);
    m_cameras.removeAll(camera);
}

int CameraWatcher::count() const
{
    QReadLocker lock(&m_lock);
    return m_cameras.size();
}

Camera *CameraWatcher::getByIndex(int index) const
{
    QReadLocker lock(&m_lock);
    return index >= 0 && index < m_cameras.size() ? m_cameras.at(index) : nullptr;
}

QString CameraWatcher::getCameraNameByIndex(int index) const
{
    return describe(index).moniker;
}

CameraDescription CameraWatcher::describe(int index) const
{
    QReadLocker lock(&m_lock);
    CameraDescription description;
    if (index < 0 || index >= m_cameras.size())
        return description;
    // The read lock must stay held across both getters: a camera being destroyed waits for the
    // write lock in removeCamera, so its members outlive these copies.
    const Camera *camera = m_cameras.at(index);
    description.valid = true;
    description.moniker = camera->getMoniker();
    description.frameSizes = camera->getFrameSizes();
    return description;
}
