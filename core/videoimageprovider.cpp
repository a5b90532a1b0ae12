/*
 * Serves single video frames by index together with a title for each. setSource() swaps in a
 * reader along with its rate and frame count, frame() reads through that reader under the same
 * lock, and frameTitle() needs only the atomic rate, so it does not wait for a running read.
 */
#include "videoimageprovider.h"

#include "exactframereader.h"
#include "texthelper.h"

#include <QMutexLocker>

VideoImageProvider::VideoImageProvider(QObject *parent) : ImageProvider(parent) { }

VideoImageProvider::~VideoImageProvider() = default;

bool VideoImageProvider::setSource(const QString &path, const QString &name)
{
    // Opened outside the lock: a running fetch is not held up by a slow open.
    auto reader = std::make_unique<ExactFrameReader>(path);
    const bool opened = reader->isOpened();
    if (!opened)
        reader.reset();
    const double fps = opened ? reader->fps() : 0.0;
    const int count = opened ? reader->frameCount() : 0;

    QMutexLocker locker(&m_mutex);
    setName(name);
    m_reader = std::move(reader);
    m_fps.store(fps > 0.0 ? fps : 0.0);
    m_frameCount.store(qMax(0, count));
    return opened;
}

cv::Mat VideoImageProvider::frame(int index)
{
    cv::Mat frame;
    QMutexLocker locker(&m_mutex);
    if (!m_reader)
        return frame;
    // With 100 frames, index 120 reads frame 99 and index -3 reads frame 0. A count of 0 leaves
    // the upper end unclamped.
    const int count = m_reader->frameCount();
    int position = qMax(0, index);
    if (count > 0 && position >= count)
        position = count - 1;
    m_reader->read(position, frame);
    m_lastIndex.store(index);
    return frame;
}

QString VideoImageProvider::frameTitle(int index)
{
    const double fps = m_fps.load();
    const QString time = fps > 0.0 ? TextHelper::TimeToText(index / fps, true) : QString();
    return time + QStringLiteral(" [") + tr("frame") + QStringLiteral(" #") +
        QString::number(index) + QStringLiteral("]");
}
