// sorvex-bench record SECONDS: records the paced synthetic camera (1280x720, 30 fps, with
// its sine tone) the way a live view does, and reports how many frames reached the file
// and how much CPU time the whole process spent.

#include "benchregistry.h"
#include "capturespec.h"
#include "inputdecoder.h"
#include "inputencoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

#include <cstring>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace {

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Thread pools that libraries start when they load (OpenBLAS under dlib) spin for a while
// before they sleep; that is start-up, not recording. Waits, at most two seconds, until
// the process uses less than a tenth of a core.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        const double before = cpuSeconds();
        QThread::msleep(100);
        if (cpuSeconds() - before < 0.01)
            return;
    }
}

int videoPackets(const QString &path)
{
    AVFormatContext *input = nullptr;
    if (avformat_open_input(&input, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    int count = 0;
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        if (input->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            ++count;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return count;
}

int record(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const double seconds = args.value(0).toDouble(&ok);
    if (!ok || seconds <= 0) {
        err << "usage: sorvex-bench record SECONDS\n";
        return 2;
    }
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("record.mp4"));
    const QSize size(1280, 720);
    settle();
    const double cpuBefore = cpuSeconds();

    InputDecoder decoder;
    InputEncoder encoder;
    const CaptureSpec camera = CaptureSpec::camera(CaptureSpec::testPatternCamera(),
                                                   QStringLiteral("alsa:default"), 30, size);
    if (!decoder.open(camera, 0) || !encoder.open(path, &decoder, 0)) {
        err << "record: cannot open the synthetic camera or the recording\n";
        return 1;
    }
    // The live view copies every frame into its frame buffer as well.
    std::vector<uchar> buffer(size_t(size.width() * size.height() * 4));
    QElapsedTimer clock;
    clock.start();
    AVFrame *frame = nullptr;
    while (clock.elapsed() < seconds * 1000) {
        const int kind = decoder.read(&frame);
        if (kind < 0)
            break;
        if (kind == 1) {
            encoder.writeAudioFrame(frame);
            continue;
        }
        encoder.writeVideoFrame(frame);
        for (int row = 0; row < frame->height; ++row)
            std::memcpy(buffer.data() + row * frame->width * 4,
                        frame->data[0] + row * frame->linesize[0], size_t(frame->width * 4));
    }
    encoder.close();
    decoder.close();
    const double cpu = cpuSeconds() - cpuBefore;
    const int frames = videoPackets(path);
    const int expected = int(seconds * 30);
    out << "record frames=" << frames << " expected=" << expected
        << " cpu_s=" << QString::number(cpu, 'f', 2) << "\n";
    return frames >= 0.98 * expected && cpu < seconds ? 0 : 1;
}

const BenchRegistry::Entry entry("record", "record SECONDS", record);

} // namespace
