/*
 * Lists capture devices afresh on each call, so a device plugged in later appears in the next
 * list.
 */
#include "systemdevicecatalogue.h"

#include "systemcamera.h"

#include <QAudioRecorder>
#include <QCameraInfo>

SystemDeviceCatalogue::SystemDeviceCatalogue(QObject *parent) : DeviceCatalogue(parent) { }

QList<CatalogueCamera *> SystemDeviceCatalogue::cameras(QObject *owner) const
{
    QList<CatalogueCamera *> list;
    const QList<QCameraInfo> infos = QCameraInfo::availableCameras();
    // The cameras become children of owner, which deletes them; a null owner leaves that to the
    // caller.
    for (const QCameraInfo &info : infos)
        list << new SystemCamera(info, owner);
    return list;
}

QStringList SystemDeviceCatalogue::microphones() const
{
    QAudioRecorder recorder;
    return recorder.audioInputs();
}
