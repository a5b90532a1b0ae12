#include "decoderlogs.h"

#include <QByteArray>
#include <QtGlobal>

#include <opencv2/core/utils/logger.hpp>

extern "C" {
#include <libavutil/log.h>
}

void DecoderLogs::silence()
{
    av_log_set_level(AV_LOG_QUIET);
    // OpenCV's video reader sets FFmpeg's level again when it first opens a file, to this
    // variable's value when it is set, else to "errors".
    if (!qEnvironmentVariableIsSet("OPENCV_FFMPEG_LOGLEVEL"))
        qputenv("OPENCV_FFMPEG_LOGLEVEL", QByteArray::number(AV_LOG_QUIET));
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
}
