#include "exactframereader.h"

#include "ffmpegframedecoder.h"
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

ExactFrameReader::ExactFrameReader() = default;

ExactFrameReader::ExactFrameReader(const QString &path)
{
    open(path);
}

ExactFrameReader::~ExactFrameReader() = default;

bool ExactFrameReader::open(const QString &path)
{
    release();
    const QFileInfo info(path);
    if (info.isDir() || isImageFile(info))
        return openImages(path);
    m_path = path;
    if (!openCapture())
        return false;
    openDecoderPastHeader();
    return true;
}

void ExactFrameReader::openDecoderPastHeader()
{
    // The index, not the header, tells how far the frames go: a header that claims more than
    // the stream holds is met by the read that finds the end, one that claims fewer only here.
    const int indexed = FfmpegFrameDecoder::indexedFramesOverHeader(m_path);
    if (indexed <= 0)
        return;
    auto decoder = std::make_unique<FfmpegFrameDecoder>();
    if (!decoder->open(m_path))
        return;
    m_decoder = std::move(decoder);
    m_count = indexed;
}

bool ExactFrameReader::openCapture()
{
    try {
        if (!m_capture.open(m_path.toStdString(), cv::CAP_FFMPEG))
            return false;
        m_count = headerFrameCount(m_capture.get(cv::CAP_PROP_FRAME_COUNT));
    } catch (const cv::Exception &e) {
        qDebug() << "ExactFrameReader: cannot open" << m_path << e.what();
        m_capture.release();
        return false;
    }
    m_next = 0;
    m_positionUnknown = false;
    m_pastEnd = false;
    return true;
}

bool ExactFrameReader::reopenAt(int index)
{
    try {
        m_capture.release();
    } catch (const cv::Exception &) { }
    if (!openCapture())
        return false;
    return skipTo(index);
}

bool ExactFrameReader::skipTo(int index)
{
    m_positionUnknown = true;
    for (; m_next < index; ++m_next) {
        if (!m_capture.grab()) {
            // The frames end before the index: a later request past them fails at once.
            m_decodableEnd = m_next;
            m_pastEnd = true;
            return false;
        }
    }
    m_positionUnknown = false;
    return true;
}

bool ExactFrameReader::readForward(int index, cv::Mat &frame)
{
    bool placed = false;
    if (index > m_next && !m_positionUnknown) {
        placed = skipTo(index);
    } else if (m_count > 0 && index >= m_count) {
        // The last frame the header counts is placed exactly; the rest follows in order.
        m_positionUnknown = true;
        if (m_capture.set(cv::CAP_PROP_POS_FRAMES, m_count - 1)) {
            m_next = m_count - 1;
            m_positionUnknown = false;
            placed = skipTo(index);
        } else {
            placed = reopenAt(index);
        }
    } else {
        placed = reopenAt(index);
    }
    if (!placed)
        return false;
    if (readInOrder(frame))
        return true;
    // The frames end at index: a later request at or past it fails at once instead of
    // decoding the file again.
    m_decodableEnd = index;
    return false;
}

bool ExactFrameReader::readInOrder(cv::Mat &frame)
{
    if (!m_capture.read(frame)) {
        m_positionUnknown = true;
        m_pastEnd = true;
        frame.release();
        return false;
    }
    ++m_next;
    return !frame.empty();
}

bool ExactFrameReader::readDecoded(int index, cv::Mat &frame)
{
    // The frames are counted as they are decoded: one before the next starts the count again.
    if (index < m_next || m_positionUnknown) {
        m_next = 0;
        m_positionUnknown = !m_decoder->open(m_path);
        if (m_positionUnknown)
            return false;
    }
    for (; m_next < index; ++m_next) {
        if (!m_decoder->next(nullptr)) {
            m_decodableEnd = m_next;
            return false;
        }
    }
    if (!m_decoder->next(&frame)) {
        m_decodableEnd = index;
        return false;
    }
    ++m_next;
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
    m_path.clear();
    m_decodableEnd = -1;
    m_decoder.reset();
    try {
        m_capture.release();
    } catch (const cv::Exception &) { }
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

int ExactFrameReader::headerFrameCount(double count)
{
    // The header's count may be anything: one that is no frame count at all (such as
    // 2^32 - 1) reads as 0, not known, rather than as an int it cannot convert to.
    return count >= 0 && count <= std::numeric_limits<int>::max() ? int(count) : 0;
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
    if (m_decodableEnd >= 0 && index >= m_decodableEnd)
        return false;
    try {
        if (m_decoder)
            return readDecoded(index, frame);
        if (index == m_next && !m_positionUnknown) {
            if (readInOrder(frame))
                return true;
            // Reading on from a frame found nothing: the stream ends here.
            m_decodableEnd = index;
            return false;
        }
        // A seek back to frame 0 is placed by the header, which may miss it (a one-frame
        // file reads nothing after it): the capture opened again starts there for sure.
        if (index == 0)
            return reopenAt(0) && readInOrder(frame);
        // A capture that ran into the end of the stream seeks wrongly (it hands back frame 0
        // as the frame asked for): it starts afresh.
        if (m_pastEnd && !reopenAt(0))
            return false;
        // Without a frame count OpenCV places every seek at frame 0, and past the header's
        // count at the count, and hands back what the decoder makes of the stream from there
        // as if it were the frame: such a frame is reached by reading up to it.
        if (m_count == 0 || index >= m_count)
            return readForward(index, frame);
        // After a failed read the decoder's position is not known: seek again.
        m_positionUnknown = true;
        if (m_capture.set(cv::CAP_PROP_POS_FRAMES, index)) {
            m_next = index;
            m_positionUnknown = false;
            if (readInOrder(frame))
                return true;
        }
        // The seek found nothing there: read forward from the start.
        return readForward(index, frame);
    } catch (const cv::Exception &e) {
        qDebug() << "ExactFrameReader: cannot read frame" << index << e.what();
        m_positionUnknown = true;
        frame.release();
        return false;
    }
}

bool ExactFrameReader::readNext(cv::Mat &frame)
{
    return read(m_next, frame);
}
