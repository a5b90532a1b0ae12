#pragma once

#include "devicecatalogue.h"

// The system's cameras (V4L2, through Qt Multimedia, each a loaded QCamera) and the audio
// inputs of Qt's audio recorder (ALSA, PulseAudio).
//
// Threading: GUI thread.
class SystemDeviceCatalogue : public DeviceCatalogue
{
    Q_OBJECT

public:
    explicit SystemDeviceCatalogue(QObject *parent = nullptr);

    QList<CatalogueCamera *> cameras(QObject *owner) const override;
    QStringList microphones() const override;
};
