/*
 * Converts between QImage and cv::Mat, parses colours and decodes image files. Towards OpenCV,
 * toMat handles known layouts directly and lets Qt bring other formats into one of them; towards
 * Qt, a matrix is reduced to 8 bits and written straight into a new image. OpenCV exceptions end
 * in a log line and an empty result.
 */
#include "imageconversions.h"

#include <QColor>
#include <QDebug>
#include <QFile>

#include <opencv2/imgproc.hpp>

namespace {

// A Mat over the image's own buffer; only used as the source of a copy or conversion.
cv::Mat wrap(const QImage &image, int type)
{
    // The step is needed because QImage pads its rows to 32 bits: three RGB888 pixels take 9
    // bytes, but the row takes 12. constBits() avoids the deep copy that bits() can trigger.
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()));
}

cv::Mat converted(const cv::Mat &source, int code)
{
    cv::Mat result;
    cv::cvtColor(source, result, code);
    return result;
}

cv::Mat toMat(const QImage &image)
{
    // RGB32 and ARGB32 are stored as 32-bit words, so their bytes lie in OpenCV's blue, green,
    // red, alpha order only on a little-endian machine. Elsewhere they take the conversion at the
    // end.
    const bool littleEndian = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return wrap(image, CV_8UC1).clone();
    case QImage::Format_RGB888:
        return converted(wrap(image, CV_8UC3), cv::COLOR_RGB2BGR);
    case QImage::Format_BGR888:
        return wrap(image, CV_8UC3).clone();
    // The fourth byte of these is padding, not alpha: it is dropped, whatever it holds.
    case QImage::Format_RGBX8888:
        return converted(wrap(image, CV_8UC4), cv::COLOR_RGBA2BGR);
    case QImage::Format_RGB32:
        if (littleEndian)
            return converted(wrap(image, CV_8UC4), cv::COLOR_BGRA2BGR);
        break;
    case QImage::Format_RGBA8888:
        return converted(wrap(image, CV_8UC4), cv::COLOR_RGBA2BGRA);
    case QImage::Format_ARGB32:
        if (littleEndian)
            return wrap(image, CV_8UC4).clone();
        break;
    default:
        break;
    }
    // The formats converted to from here on have cases above, so the converted image takes a
    // direct route on the second pass. Grayscale16 is tested by itself because it would otherwise
    // end up with three channels.
    if (image.format() == QImage::Format_Grayscale16)
        return toMat(image.convertToFormat(QImage::Format_Grayscale8));
    if (image.hasAlphaChannel())
        return toMat(image.convertToFormat(QImage::Format_RGBA8888));
    return toMat(image.convertToFormat(QImage::Format_RGB888));
}

// A new image of the matrix's size, written in one pass: copied, or converted by code.
QImage intoImage(const cv::Mat &mat, QImage::Format format, int code = -1)
{
    QImage image(mat.cols, mat.rows, format);
    if (image.isNull())
        return image;
    // Size and type match what is written, so OpenCV fills the image's buffer. A code that changes
    // the channel count would make it allocate another one and leave the image unwritten.
    cv::Mat target(image.height(), image.width(), CV_MAKETYPE(CV_8U, mat.channels()), image.bits(),
                   size_t(image.bytesPerLine()));
    if (code < 0)
        mat.copyTo(target);
    else
        cv::cvtColor(mat, target, code);
    return image;
}

} // namespace

cv::Mat QImageToCvMat(const QImage &image, bool)
{
    if (image.isNull())
        return cv::Mat();
    try {
        return toMat(image);
    } catch (const cv::Exception &e) {
        qDebug() << "QImageToCvMat: conversion failed" << e.what();
        return cv::Mat();
    }
}

QImage cvMatToQImage(const cv::Mat &mat, bool)
{
    if (mat.empty() || mat.dims != 2)
        return QImage();
    try {
        // This shares the caller's pixels. convertTo allocates a new buffer because the depth
        // changes, so mat is not altered.
        cv::Mat eight = mat;
        // Results are rounded and clamped: 16-bit 32768 becomes 128 and 65535 becomes 255;
        // floating-point 0.5 becomes 128 and 1.2 becomes 255.
        if (mat.depth() == CV_16U)
            mat.convertTo(eight, CV_8U, 1.0 / 256.0);
        else if (mat.depth() == CV_32F || mat.depth() == CV_64F)
            mat.convertTo(eight, CV_8U, 255.0);
        else if (mat.depth() != CV_8U)
            return QImage();
        switch (eight.channels()) {
        case 1:
            return intoImage(eight, QImage::Format_Grayscale8);
        case 3:
            return intoImage(eight, QImage::Format_RGB888, cv::COLOR_BGR2RGB);
        case 4:
            if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
                return intoImage(eight, QImage::Format_ARGB32);
            return intoImage(eight, QImage::Format_RGBA8888, cv::COLOR_BGRA2RGBA);
        default:
            return QImage();
        }
    } catch (const cv::Exception &e) {
        qDebug() << "cvMatToQImage: conversion failed" << e.what();
        return QImage();
    }
}

QPixmap cvMatToQPixmap(const cv::Mat &mat)
{
    return QPixmap::fromImage(cvMatToQImage(mat));
}

cv::Scalar cvScalarFromHex(const QString &hex)
{
    const QColor colour(hex.trimmed());
    if (!colour.isValid())
        return cv::Scalar(0, 0, 0, 255);
    // "#ff8000" gives (0, 128, 255, 255).
    return cv::Scalar(colour.blue(), colour.green(), colour.red(), colour.alpha());
}

cv::Mat imgread(const QString &path, int flags)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return cv::Mat();
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return cv::Mat();
    try {
        // The matrix borrows the bytes, which must outlive the decoding. Data that imdecode does
        // not recognise comes back as an empty Mat.
        const cv::Mat buffer(1, bytes.size(), CV_8UC1, const_cast<char *>(bytes.constData()));
        return cv::imdecode(buffer, flags);
    } catch (const cv::Exception &e) {
        qDebug() << "imgread: cannot decode" << path << e.what();
        return cv::Mat();
    }
}
