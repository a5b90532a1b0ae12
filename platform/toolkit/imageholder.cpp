/*
 * Keeps one image under a mutex and signals after unlocking, so a directly connected slot can call
 * image() without deadlock.
 */
#include "imageholder.h"

#include <QMutexLocker>

ImageHolder::ImageHolder(QObject *parent) : QObject(parent) { }

QImage ImageHolder::image() const
{
    QMutexLocker lock(&m_mutex);
    return m_image;
}

void ImageHolder::setImage(const QImage &image)
{
    {
        QMutexLocker lock(&m_mutex);
        m_image = image;
    }
    emit imageChanged();
}

void ImageHolder::clear()
{
    setImage(QImage());
}
