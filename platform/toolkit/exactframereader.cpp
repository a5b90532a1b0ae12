#include "exactframereader.h"

#include "imageconversions.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <limits>

namespace {

const QStringList imageSuffixes { "jpg", "png", "jpeg", "bmp" };

bool isImageFile(const QFileInfo &info)
{
    return info.isFile() && imageSuffixes.contains(info.suffix().toLower());
}

} // namespace

ExactFrameReader::ExactFrameReader(const QString &path)
{
    open(path);
}

bool ExactFrameReader::open(const QString &path)
{
    release();
    const QFileInfo info(path);
    if (info.isDir() || isImageFile(info))
        return openImages(path);
    try {
        if (!m_capture.open(path.toStdString(), cv::CAP_FFMPEG))
            return false;
        m_path = path;
        // The header's count, which may be anything: one that is no frame count at all
        // (negative, or past what an int holds, such as 2^32 - 1) reads as 0, not known.
        const double count = m_capture.get(cv::CAP_PROP_FRAME_COUNT);
        m_count = count >= 0 && count <= std::numeric_limits<int>::max() ? int(count) : 0;
    } catch (const cv::Exception &e) {
        qDebug() << "ExactFrameReader: cannot open" << path << e.what();
        m_capture.release();
        return false;
    }
    return true;
}

bool ExactFrameReader::openImages(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QFileInfoList files =
            QDir(path).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo &file : files) {
            if (isImageFile(file))
                m_images << file.absoluteFilePath();
        }
    } else {
        m_images << info.absoluteFilePath();
    }
    m_count = m_images.size();
    if (m_count > 0) {
        cv::Mat first;
        read(0, first);
        m_imageSize = QSize(first.cols, first.rows);
    }
    return m_count > 0;
}

void ExactFrameReader::release()
{
    m_images.clear();
    m_imageSize = QSize();
    try {
        m_capture.release();
    } catch (const cv::Exception &) { }
    m_path.clear();
    m_next = 0;
    m_count = 0;
    m_positionUnknown = false;
}

bool ExactFrameReader::isOpened() const
{
    return !m_images.isEmpty() || m_capture.isOpened();
}

int ExactFrameReader::frameCount() const
{
    return m_count;
}

double ExactFrameReader::fps() const
{
    if (!m_images.isEmpty())
        return 1.0;
    return isOpened() ? m_capture.get(cv::CAP_PROP_FPS) : 0.0;
}

QSize ExactFrameReader::frameSize() const
{
    if (!isOpened())
        return QSize();
    if (!m_images.isEmpty())
        return m_imageSize;
    return QSize(int(m_capture.get(cv::CAP_PROP_FRAME_WIDTH)),
                 int(m_capture.get(cv::CAP_PROP_FRAME_HEIGHT)));
}

bool ExactFrameReader::read(int index, cv::Mat &frame)
{
    frame.release();
    if (!isOpened() || index < 0)
        return false;
    if (!m_images.isEmpty()) {
        if (index >= m_images.size())
            return false;
        frame = imgread(m_images.at(index));
        m_next = index + 1;
        return !frame.empty();
    }
    try {
        if (index != m_next || m_positionUnknown) {
            const bool fromStart = index < m_next || m_positionUnknown;
            // After a failed read the decoder's position is not known: seek again.
            m_positionUnknown = true;
            if (m_count == 0 ? !readForwardTo(index, fromStart)
                             : !m_capture.set(cv::CAP_PROP_POS_FRAMES, index))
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

// Without a frame count OpenCV places every seek at frame 0 and hands back what the decoder
// makes of the stream from there, a grey picture: the frame is reached by reading up to it.
bool ExactFrameReader::readForwardTo(int index, bool fromStart)
{
    if (fromStart) {
        m_capture.release();
        if (!m_capture.open(m_path.toStdString(), cv::CAP_FFMPEG))
            return false;
        m_next = 0;
    }
    for (; m_next < index; ++m_next) {
        if (!m_capture.grab())
            return false;
    }
    return true;
}

bool ExactFrameReader::readNext(cv::Mat &frame)
{
    return read(m_next, frame);
}
