#pragma once

#include <QImage>
#include <QMutex>
#include <QObject>

// Holds the image a viewer shows. Producers on other threads may set it; viewers read it
// on the GUI thread when they paint.
//
// Threading: setImage and image are safe from any thread; imageChanged is emitted on the
// thread that set the image (connect viewers with an automatic or queued connection).
class ImageHolder : public QObject
{
    Q_OBJECT

public:
    explicit ImageHolder(QObject *parent = nullptr);

    QImage image() const;

public slots:
    void setImage(const QImage &image);
    void clear();

signals:
    void imageChanged();

private:
    mutable QMutex m_mutex;
    QImage m_image;
};
