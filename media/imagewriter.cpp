/*
 * Saves one video frame as a PNG: it is read, passed through renderAll, encoded in memory and only
 * then written, and a failure to read, encode or write ends the call with false.
 */
#include "imagewriter.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSaveFile>

#include <opencv2/imgcodecs.hpp>

#include "exactframereader.h"

ImageWriter::ImageWriter(QObject *parent) : Writer(parent) { }

QString ImageWriter::imagePath(const QString &path)
{
    QString result = path;
    // Only a lower-case ending matches: "a.mp4" becomes "a.png", while "a.MP4" stays as it is.
    result.replace(QRegularExpression(QStringLiteral("\\.mp4$")), QStringLiteral(".png"));
    return result;
}

bool ImageWriter::write(ExactFrameReader *reader, const QString &path, NumericTableCSV *table,
                        int start, int end)
{
    Q_UNUSED(end)
    if (!reader || !reader->isOpened()) {
        qDebug() << "ImageWriter: no video" << path;
        return false;
    }
    const int index = qMax(start, 0);
    cv::Mat frame;
    if (!reader->read(index, frame)) {
        qDebug() << "ImageWriter: frame cannot be read" << index;
        return false;
    }
    // The clamped index is passed on, not start, so renderAll gets the number of the frame really
    // read.
    renderAll(frame, table, index);
    std::vector<uchar> bytes;
    try {
        if (!cv::imencode(".png", frame, bytes))
            return false;
    } catch (const cv::Exception &e) {
        qDebug() << "ImageWriter: cannot encode" << e.what();
        return false;
    }
    // Written through Qt so that any path works, and atomically so a failed write leaves
    // no truncated image.
    QSaveFile file(imagePath(path));
    // A short write counts as failure. Without commit, QSaveFile discards its temporary file and
    // leaves an existing target untouched.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) !=
            qint64(bytes.size()) ||
        !file.commit()) {
        qDebug() << "ImageWriter: cannot write" << imagePath(path) << file.errorString();
        return false;
    }
    return true;
}
