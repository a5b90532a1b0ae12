#pragma once

// Small helpers shared by the test programs (header-only, no library to link).

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPair>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testsupport {

// A file of the shared test media (../shared/fixtures beside the source tree).
inline QString fixture(const QString &relative)
{
    return QDir(QStringLiteral(SORVEX_FIXTURES_DIR)).filePath(relative);
}

// Runs the ffmpeg command line tool quietly; true when it exits with 0.
inline bool runFfmpeg(const QStringList &args, QString *errors = nullptr)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                               QStringLiteral("error"), QStringLiteral("-y") } +
                     args);
    const bool finished = ffmpeg.waitForFinished(120000);
    if (errors)
        *errors = QString::fromLocal8Bit(ffmpeg.readAllStandardError());
    return finished && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// How many times slower the sanitized build runs: bounds on how far live analysis may lag
// behind real time grow with it.
constexpr int slowdown()
{
#if defined(__SANITIZE_ADDRESS__)
    return 4;
#else
    return 1;
#endif
}

// Waits until the spy holds count signals. Unlike QSignalSpy::wait, a signal that arrived
// before the wait began (a short job on another thread) counts.
inline bool waitForCount(QSignalSpy &spy, int count, int ms = 60000)
{
    return QTest::qWaitFor([&spy, count] { return spy.count() >= count; }, ms);
}

// The number of video frames ffprobe decodes in a file and the video's duration in seconds.
inline QPair<int, double> videoFramesAndDuration(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                  QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                  QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames,duration"),
                  QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), path });
    probe.waitForFinished(30000);
    QHash<QString, QString> values;
    for (const QString &line :
         QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    return { values.value(QStringLiteral("nb_read_frames")).toInt(),
             values.value(QStringLiteral("duration")).toDouble() };
}

// The number of video frames the container of path holds (its first video stream's sample
// count), 0 when it cannot be read. A decoder may play one fewer: the last frame of an MP4
// whose edit list ends at that frame's start is marked to be discarded.
inline int storedVideoFrames(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                  QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                  QStringLiteral("stream=nb_frames"), QStringLiteral("-of"),
                  QStringLiteral("csv=p=0"), path });
    probe.waitForFinished(30000);
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toInt();
}

// Rewrites the frame count that an AVI file claims: the main header's dwTotalFrames and the
// video stream header's dwLength, the count that the demuxer reports.
inline bool setAviFrameCount(const QString &path, quint32 count)
{
    QFile file(path);
    if (!file.setPermissions(file.permissions() | QFileDevice::WriteOwner) ||
        !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const int main = bytes.indexOf("avih");
    const int stream = bytes.indexOf("strh");
    if (main < 0 || stream < 0 || bytes.mid(stream + 8, 4) != "vids")
        return false;
    for (int i = 0; i < 4; ++i) {
        bytes[main + 8 + 16 + i] = char((count >> (8 * i)) & 0xff);
        bytes[stream + 8 + 32 + i] = char((count >> (8 * i)) & 0xff);
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}

} // namespace testsupport
