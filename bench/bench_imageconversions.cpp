/*
 * Fills a random BGR image for each size and derives the three QImage inputs from it before any
 * timing starts. Each conversion then goes to perFrameMs as a callable, which repeats it and
 * returns the mean.
 */
#include "benchregistry.h"
#include "imageconversions.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <opencv2/core.hpp>

// Times the per-frame conversions of the viewers and the capture path on camera-sized
// frames: every converted image is a copy that owns its pixels.
namespace {

template<typename F>
double perFrameMs(int frames, F &&convert)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < frames; ++i)
        convert();
    // 300 frames in 600,000,000 ns come out as 2.0 ms; run keeps frames at 1 or more, so the
    // division is defined.
    return double(timer.nsecsElapsed()) / 1e6 / frames;
}

int run(const QStringList &args)
{
    const int frames = args.isEmpty() ? 300 : qMax(1, args.first().toInt());
    QTextStream out(stdout);
    for (const cv::Size size : { cv::Size(640, 480), cv::Size(1280, 720), cv::Size(1920, 1080) }) {
        cv::Mat bgr(size, CV_8UC3);
        cv::randu(bgr, cv::Scalar::all(0), cv::Scalar::all(255));
        const QImage rgb = cvMatToQImage(bgr);
        const QImage rgbx = rgb.convertToFormat(QImage::Format_RGBX8888);
        const QImage rgb32 = rgb.convertToFormat(QImage::Format_RGB32);
        // Summing a dimension of each result and printing the total keeps the results in use, so
        // the conversions cannot be optimised away as dead code.
        qint64 sink = 0;
        out << size.width << "x" << size.height << " (ms per frame):"
            << " BGR->QImage " << perFrameMs(frames, [&] { sink += cvMatToQImage(bgr).width(); })
            << ", RGB888->Mat " << perFrameMs(frames, [&] { sink += QImageToCvMat(rgb).cols; })
            << ", RGBX8888->Mat " << perFrameMs(frames, [&] { sink += QImageToCvMat(rgbx).cols; })
            << ", RGB32->Mat " << perFrameMs(frames, [&] { sink += QImageToCvMat(rgb32).cols; })
            << " [" << sink << "]\n";
    }
    return 0;
}

const BenchRegistry::Entry entry("imageconversions",
                                 "imageconversions [frames]: QImage and cv::Mat conversions", run);

} // namespace
