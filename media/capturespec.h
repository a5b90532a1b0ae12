#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

struct AVDictionary;

// What InputDecoder opens for one live view, built from the user's choices.
//
// Linux has no device that delivers a camera together with its microphone, so a camera
// spec holds up to two inputs: the picture (a V4L2 node) and, when a microphone is chosen,
// a second ALSA or PulseAudio input that the decoder reads alongside it. The screen is
// x11grab on the X display. A camera name starting with "lavfi" is a synthetic camera
// (test pattern or a still photograph, with a sine tone as its microphone), so capture
// and recording run on machines without devices.
//
// A plain value: build it on any thread, hand it to InputDecoder::open.
class CaptureSpec
{
public:
    using Options = QList<QPair<QByteArray, QByteArray>>;

    struct Input
    {
        QByteArray format; // FFmpeg input format name ("v4l2", "alsa", "x11grab", "lavfi")
        QString url;
        Options options;

        bool isEmpty() const { return format.isEmpty(); }
        // A new dictionary with the options; the receiver owns it.
        AVDictionary *dictionary() const;
        QByteArray option(const QByteArray &key) const;
    };

    Input video; // the picture, and the sound too when one input carries both
    Input microphone; // empty unless the sound comes from a second input

    // The test-pattern camera, and one that shows a still photograph.
    static QString testPatternCamera();
    static QString photographCamera(const QString &imagePath);
    static bool isSyntheticCamera(const QString &device);

    // device: a V4L2 node such as "/dev/video0", or a synthetic camera name above.
    // microphone: empty for none; as Qt Multimedia names inputs: "default:", "alsa:NAME",
    // "pulseaudio:" or "pulseaudio:SOURCE" (also "pulse:"), "oss:/dev/dspN"; a bare name
    // is taken as an ALSA device. Any non-empty microphone gives a synthetic camera its
    // sine tone.
    static CaptureSpec camera(const QString &device, const QString &microphone, double frameRate,
                              const QSize &size);
    // The screen region (virtual-desktop pixels) on an X display; an empty display means
    // the one in $DISPLAY.
    static CaptureSpec desktop(const QRect &region, const QString &display = QString());

    // Frame rate as FFmpeg takes it: shortest form, 6 significant digits (30, 29.97).
    static QByteArray frameRateText(double frameRate);

private:
    static CaptureSpec synthetic(const QString &device, bool withSound, double frameRate,
                                 const QSize &size);
};
