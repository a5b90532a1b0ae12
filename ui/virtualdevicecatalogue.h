#pragma once

#include "devicecatalogue.h"

// Synthetic devices, so every live control works on a machine without any: a lavfi camera
// showing a photograph (when one is given), a lavfi test-pattern camera, and a sine-tone
// microphone.
//
// Threading: GUI thread.
class VirtualDeviceCatalogue : public DeviceCatalogue
{
    Q_OBJECT

public:
    explicit VirtualDeviceCatalogue(const QString &photograph, QObject *parent = nullptr);

    QList<CatalogueCamera *> cameras(QObject *owner) const override;
    QStringList microphones() const override;

    static QString photographCameraName();
    static QString testPatternCameraName();
    static QString microphoneName();

private:
    QString m_photograph;
};
