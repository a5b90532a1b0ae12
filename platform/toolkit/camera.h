#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

// A video input known to the process. A camera enters the process-wide registry
// (CameraWatcher) through addCamera and leaves it when it is destroyed.
//
// Threading: created and destroyed on the GUI thread; the moniker and the frame sizes are
// guarded, so they may be read from any thread while the camera lives.
class Camera : public QObject
{
    Q_OBJECT

public:
    explicit Camera(QObject *parent = nullptr);
    ~Camera() override;

    // The camera's name as devices and clients know it.
    QString getMoniker() const;
    // The frame sizes the camera offers, in its order.
    QList<QSize> getFrameSizes() const;

protected:
    void setMoniker(const QString &moniker);
    void setFrameSizes(const QList<QSize> &sizes);

private:
    mutable QMutex m_mutex;
    QString m_moniker;
    QList<QSize> m_sizes;
};
