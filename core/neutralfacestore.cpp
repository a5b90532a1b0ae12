/*
 * Turns a video path into the path of its neutral face PNG and reads, writes or converts that
 * file. migrateBmp() has to run before exists() or load() for an older BMP to be found, since
 * those two look only at the path they are given. Failures come back as an empty image or false,
 * and exceptions OpenCV throws while reading or encoding are caught here.
 */
#include "neutralfacestore.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <opencv2/imgcodecs.hpp>

#include <vector>

// "/v/a.b.mp4" gives "/v/a.b_neutralFace.png"; videos that differ only in the last suffix share
// one file.
QString NeutralFaceStore::pathFor(const QString &videoPath)
{
    if (videoPath.isEmpty())
        return QString();
    const QFileInfo info(videoPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
        QStringLiteral("_neutralFace.png");
}

QString NeutralFaceStore::bmpPathOf(const QString &png)
{
    QString bmp = png;
    bmp.replace(QStringLiteral(".png"), QStringLiteral(".bmp"));
    return bmp;
}

void NeutralFaceStore::migrateBmp(const QString &png)
{
    const QString bmp = bmpPathOf(png);
    // A name without ".png" makes bmp equal to png, so the call ends here whether or not the file
    // exists.
    if (png.isEmpty() || QFileInfo::exists(png) || !QFileInfo::exists(bmp))
        return;
    const QImage image(bmp);
    // The old file goes only once the new one is safely written; a failed write leaves no PNG
    // that would stop the next try.
    QSaveFile file(png);
    if (!image.isNull() && file.open(QIODevice::WriteOnly) && image.save(&file, "png") &&
        file.commit()) {
        qDebug() << "RESET BMP";
        QFile::remove(bmp);
    }
}

bool NeutralFaceStore::exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

cv::Mat NeutralFaceStore::load(const QString &path)
{
    if (!exists(path))
        return cv::Mat();
    try {
        return cv::imread(path.toLocal8Bit().toStdString(), cv::IMREAD_COLOR);
    } catch (const cv::Exception &) {
        return cv::Mat();
    }
}

bool NeutralFaceStore::save(const QString &path, const cv::Mat &frame)
{
    if (path.isEmpty() || frame.empty())
        return false;
    std::vector<uchar> encoded;
    try {
        if (!cv::imencode(".png", frame, encoded))
            return false;
    } catch (const cv::Exception &) {
        return false;
    }
    // Without commit() QSaveFile drops its temporary file, so the early returns below leave path
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = qint64(encoded.size());
    if (file.write(reinterpret_cast<const char *>(encoded.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
