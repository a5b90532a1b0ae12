#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's text for an error code, for the end of a debug line.
inline QString ffmpegErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = { 0 };
    av_strerror(error, text, sizeof text);
    return QString::fromLocal8Bit(text);
}
