#pragma once

#include <QCamera>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSize>
#include <QString>

// One camera of a device catalogue: its description, the device the capture opens, and the
// resolutions and frame-rate ranges it offers. This base answers from the lists given to
// it (the virtual catalogue and tests); the system catalogue's cameras ask Qt Multimedia.
//
// Threading: GUI thread.
class CatalogueCamera : public QObject
{
    Q_OBJECT

public:
    using FrameRateRanges = QList<QCamera::FrameRateRange>;

    CatalogueCamera(const QString &description, const QString &device, QObject *parent = nullptr);

    QString description() const { return m_description; }
    // A V4L2 node, or a synthetic camera name of CaptureSpec.
    QString device() const { return m_device; }

    // In the order the camera reports them.
    virtual QList<QSize> resolutions() const;
    virtual FrameRateRanges frameRateRanges(const QSize &resolution) const;

    void addResolution(const QSize &resolution, const FrameRateRanges &ranges);

private:
    QString m_description;
    QString m_device;
    QList<QPair<QSize, FrameRateRanges>> m_modes;
};
