// sorvex-bench camera SECONDS: the camera tab without a window on the virtual 640x480 camera
// at 30 fps (a face photograph, or SORVEX_VIRTUAL_PHOTO), recording while it analyses every
// shown frame; reports the frames shown, analysed and recorded and the CPU time of the
// whole process.

#include "afecamerasettings.h"
#include "afecamerawidget.h"
#include "benchregistry.h"
#include "virtualdevicecatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/resource.h>

#include <functional>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Adds the user and system time used by all threads of the process since it started, so a caller
// needs the difference of two readings, and that difference can exceed the wall time. 1 s user, 1
// s system and 500000 µs in all give 2.5.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts packets by demuxing alone, without decoding. A file that cannot be opened gives -1, which
// fails the threshold on recorded frames in camera().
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
        // Each successful read hands over a reference to the packet's data; it must be dropped
        // before the packet is reused, or every frame would leak.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&input);
    return count;
}

// Keeps the event loop turning while it waits, so queued signals and timers still reach the tab.
// An empty done is never called, and the wait then lasts the full time.
void runFor(int milliseconds, const std::function<bool()> &done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

QString photograph()
{
    if (qEnvironmentVariableIsSet("SORVEX_VIRTUAL_PHOTO"))
        return qEnvironmentVariable("SORVEX_VIRTUAL_PHOTO");
    return QStringLiteral(SORVEX_FIXTURES_DIR "/faces/a_happy.jpg");
}

int camera(const QStringList &args)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    const double seconds = args.value(0).toDouble(&ok);
    if (!ok || seconds <= 0) {
        err << "usage: sorvex-bench camera SECONDS\n";
        return 2;
    }
    const QString photo = QFileInfo(photograph()).absoluteFilePath();
    // The tab starts the model, and with it the live feed, which writes "listerner.ini" into
    // the working folder: make that the program's own, as start-up does.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    // The tab keeps its settings in the user's documents: give it a home of its own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
    VirtualDeviceCatalogue catalogue(photo);
    AfeCameraWidget tab(&catalogue, nullptr);
    QDir(home.path()).mkdir(QStringLiteral("records"));
    tab.settings()->setRecordsPath(home.filePath(QStringLiteral("records")));
    runFor(20000, [&tab] { return tab.analysedFrames() > 30; });
    if (tab.analysedFrames() == 0) {
        err << "camera: the virtual camera gave no analysed frame\n";
        return 1;
    }
    const int shownBefore = tab.shownFrames();
    const int analysedBefore = tab.analysedFrames();
    const double cpuBefore = cpuSeconds();
    tab.startRecording(QStringLiteral("bench"));
    if (!tab.isRecording()) {
        err << "camera: recording did not start\n";
        return 1;
    }
    runFor(int(seconds * 1000));
    tab.stopRecording();
    const double cpu = cpuSeconds() - cpuBefore;
    const int shown = tab.shownFrames() - shownBefore;
    const int analysed = tab.analysedFrames() - analysedBefore;
    const int recorded = videoPackets(tab.recordingBase() + QStringLiteral(".mp4"));
    out << "camera seconds=" << seconds << " shown=" << shown << " analysed=" << analysed
        << " recorded=" << recorded << " cpu_s=" << QString::number(cpu, 'f', 2) << "\n";
    const bool met =
        recorded >= 0.98 * 30 * seconds && analysed >= 0.9 * shown && cpu < 2 * seconds;
    return met ? 0 : 1;
}

const BenchRegistry::Entry entry("camera", "camera SECONDS", camera);

} // namespace
