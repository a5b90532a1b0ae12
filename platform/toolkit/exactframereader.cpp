#include "exactframereader.h"

#include <QDebug>

ExactFrameReader::ExactFrameReader(const QString &path)
{
    open(path);
}

bool ExactFrameReader::open(const QString &path)
{
    release();
    try {
        if (!m_capture.open(path.toStdString(), cv::CAP_FFMPEG))
            return false;
        m_count = int(m_capture.get(cv::CAP_PROP_FRAME_COUNT));
    } catch (const cv::Exception &e) {
        qDebug() << "ExactFrameReader: cannot open" << path << e.what();
        m_capture.release();
        return false;
    }
    return true;
}

void ExactFrameReader::release()
{
    try {
        m_capture.release();
    } catch (const cv::Exception &) { }
    m_next = 0;
    m_count = 0;
    m_positionUnknown = false;
}

bool ExactFrameReader::isOpened() const
{
    return m_capture.isOpened();
}

int ExactFrameReader::frameCount() const
{
    return m_count;
}

double ExactFrameReader::fps() const
{
    return isOpened() ? m_capture.get(cv::CAP_PROP_FPS) : 0.0;
}

QSize ExactFrameReader::frameSize() const
{
    if (!isOpened())
        return QSize();
    return QSize(int(m_capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                 int(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
}

bool ExactFrameReader::read(int index, cv::Mat &frame)
{
    frame.release();
    if (!isOpened() || index < 0)
        return false;
    try {
        if (index != m_next || m_positionUnknown) {
            // After a failed read the decoder's position is not known: seek again.
            m_positionUnknown = true;
            if (!m_capture.set(cv::CAP_PROP_POS_FRAMES, index))
                return false;
            m_next = index;
            m_positionUnknown = false;
        }
        if (!m_capture.read(frame)) {
            m_positionUnknown = true;
            frame.release();
            return false;
        }
        ++m_next;
    } catch (const cv::Exception &e) {
        qDebug() << "ExactFrameReader: cannot read frame" << index << e.what();
        m_positionUnknown = true;
        frame.release();
        return false;
    }
    return !frame.empty();
}

bool ExactFrameReader::readNext(cv::Mat &frame)
{
    return read(m_next, frame);
}
