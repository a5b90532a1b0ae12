/*
 * Answers capability questions about one camera by querying the QCamera it owns.
 */
#include "systemcamera.h"

#include <QCameraViewfinderSettings>

SystemCamera::SystemCamera(const QCameraInfo &info, QObject *parent)
    : CatalogueCamera(info.description(), info.deviceName(), parent),
      m_camera(new QCamera(info, this))
{
    // Qt reports supported viewfinder settings only for a loaded camera; without this, both
    // queries would return empty lists.
    m_camera->load();
}

QList<QSize> SystemCamera::resolutions() const
{
    return m_camera->supportedViewfinderResolutions(QCameraViewfinderSettings());
}

CatalogueCamera::FrameRateRanges SystemCamera::frameRateRanges(const QSize &resolution) const
{
    QCameraViewfinderSettings settings;
    settings.setResolution(resolution);
    return m_camera->supportedViewfinderFrameRateRanges(settings);
}
