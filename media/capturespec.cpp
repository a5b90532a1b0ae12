#include "capturespec.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace {

const QString syntheticPrefix = QStringLiteral("lavfi");

// Backslash-escapes the given characters (and backslash, quote, outer white space).
QByteArray escaped(const QByteArray &text, const char *special)
{
    char *out = nullptr;
    if (av_escape(&out, text.constData(), special, AV_ESCAPE_MODE_BACKSLASH, 0) < 0)
        return QByteArray();
    const QByteArray result(out);
    av_free(out);
    return result;
}

// A file name as a value inside a filter graph: first escaped as an option value, then the
// whole as a part of the graph text, so no character of a path can add filters or options.
QByteArray graphFileName(const QString &path)
{
    return escaped(escaped(path.toUtf8(), ":"), "[],;");
}

QByteArray sizeText(const QSize &size)
{
    return QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height());
}

// Microphones are named as Qt Multimedia lists them on Linux: "default:", "alsa:NAME",
// "pulseaudio:" (optionally with a source name) and "oss:/dev/dspN".
CaptureSpec::Input microphoneInput(const QString &microphone)
{
    CaptureSpec::Input input;
    const int colon = microphone.indexOf(QLatin1Char(':'));
    const QString kind = colon > 0 ? microphone.left(colon) : QString();
    const QString name = microphone.mid(colon + 1);
    if (kind == QLatin1String("pulse") || kind == QLatin1String("pulseaudio")) {
        input.format = "pulse";
        input.url = name;
    } else if (kind == QLatin1String("oss")) {
        input.format = "oss";
        input.url = name;
    } else if (kind == QLatin1String("alsa")) {
        input.format = "alsa";
        input.url = name;
    } else if (microphone == QLatin1String("default:")) {
        input.format = "alsa";
    } else {
        input.format = "alsa";
        input.url = microphone;
    }
    if (input.url.isEmpty())
        input.url = input.format == "oss" ? QStringLiteral("/dev/dsp") : QStringLiteral("default");
    input.options = { { "sample_rate", "44100" }, { "channels", "2" } };
    return input;
}

} // namespace

AVDictionary *CaptureSpec::Input::dictionary() const
{
    AVDictionary *result = nullptr;
    for (const auto &option : options)
        av_dict_set(&result, option.first.constData(), option.second.constData(), 0);
    return result;
}

QByteArray CaptureSpec::Input::option(const QByteArray &key) const
{
    for (const auto &option : options) {
        if (option.first == key)
            return option.second;
    }
    return QByteArray();
}

QString CaptureSpec::testPatternCamera()
{
    return syntheticPrefix;
}

QString CaptureSpec::photographCamera(const QString &imagePath)
{
    return syntheticPrefix + QLatin1Char(':') + imagePath;
}

bool CaptureSpec::isSyntheticCamera(const QString &device)
{
    return device == syntheticPrefix || device.startsWith(syntheticPrefix + QLatin1Char(':'));
}

QByteArray CaptureSpec::frameRateText(double frameRate)
{
    return QByteArray::number(frameRate, 'g', 6);
}

CaptureSpec CaptureSpec::camera(const QString &device, const QString &microphone, double frameRate,
                                const QSize &size)
{
    if (isSyntheticCamera(device))
        return synthetic(device, !microphone.isEmpty(), frameRate, size);
    CaptureSpec spec;
    spec.video.format = "v4l2";
    spec.video.url = device;
    // Stamps on the wall clock, as ALSA and PulseAudio stamp theirs, so the decoder can
    // tell which of the two inputs is behind.
    spec.video.options = { { "framerate", frameRateText(frameRate) },
                           { "video_size", sizeText(size) },
                           { "timestamps", "mono2abs" } };
    if (!microphone.isEmpty())
        spec.microphone = microphoneInput(microphone);
    return spec;
}

CaptureSpec CaptureSpec::synthetic(const QString &device, bool withSound, double frameRate,
                                   const QSize &size)
{
    const QByteArray rate = frameRateText(frameRate);
    const QString image = device.mid(syntheticPrefix.size() + 1);
    QByteArray graph;
    if (image.isEmpty()) {
        graph = "testsrc2=size=" + sizeText(size) + ":rate=" + rate;
    } else {
        graph = "movie=" + graphFileName(image) +
            ",loop=loop=-1:size=1:start=0,settb=AVTB,setpts=N/(" + rate +
            "*TB),scale=" + QByteArray::number(size.width()) + ':' +
            QByteArray::number(size.height()) +
            // Kept in proportion and padded, so a face photograph still shows a face.
            ":force_original_aspect_ratio=decrease,pad=" + QByteArray::number(size.width()) + ':' +
            QByteArray::number(size.height()) + ":(ow-iw)/2:(oh-ih)/2,setsar=1";
    }
    graph += ",realtime[out0]";
    if (withSound)
        graph += ";sine=frequency=440:sample_rate=44100,arealtime[out1]";
    CaptureSpec spec;
    spec.video.format = "lavfi";
    spec.video.url = QString::fromUtf8(graph);
    spec.video.options = { { "video_size", sizeText(size) } };
    return spec;
}

CaptureSpec CaptureSpec::desktop(const QRect &region, const QString &display)
{
    CaptureSpec spec;
    spec.video.format = "x11grab";
    spec.video.url = display.isEmpty() ? QString::fromLocal8Bit(qgetenv("DISPLAY")) : display;
    spec.video.options = { { "framerate", "30" },
                           { "show_region", "1" },
                           { "grab_x", QByteArray::number(region.x()) },
                           { "grab_y", QByteArray::number(region.y()) },
                           { "video_size", sizeText(region.size()) } };
    return spec;
}
