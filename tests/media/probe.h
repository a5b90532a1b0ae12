/*
 * Runs ffprobe on a media file and reads its JSON, with every query going through run(). Callers
 * take formatAndStreams() once, pick a stream by its codec type and read its values with number().
 * packetsRise() makes its own run for the packets. A failed run shows up as an empty object, which
 * the other helpers turn into an empty stream, 0 or false.
 */
#pragma once

// ffprobe's view of a written media file, for the media tests.

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace probe {

// The JSON of ffprobe with the given sections (e.g. "-show_streams"); empty when it fails.
inline QJsonObject run(const QString &path, const QStringList &sections)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  QStringList { QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-print_format"), QStringLiteral("json") } +
                      sections + QStringList { path });
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0) {
        qWarning("ffprobe %s: %s", qPrintable(path), ffprobe.readAllStandardError().constData());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object();
}

inline QJsonObject formatAndStreams(const QString &path)
{
    return run(path, { QStringLiteral("-show_format"), QStringLiteral("-show_streams") });
}

inline QJsonObject stream(const QJsonObject &probed, const QString &type)
{
    for (const QJsonValue &value : probed.value(QStringLiteral("streams")).toArray()) {
        if (value.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return value.toObject();
    }
    return QJsonObject();
}

// Reads values that ffprobe prints as JSON strings, such as "1.5". A missing key or a plain JSON
// number gives 0.
inline double number(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString().toDouble();
}

// True when the decode time stamps of every stream's packets rise strictly.
inline bool packetsRise(const QString &path, int *packetCount = nullptr)
{
    const QJsonArray packets =
        run(path, { QStringLiteral("-show_packets") }).value(QStringLiteral("packets")).toArray();
    // Packets of several streams come interleaved, so each stream index keeps its own last time
    // stamp.
    QMap<int, qint64> last;
    for (const QJsonValue &value : packets) {
        const QJsonObject packet = value.toObject();
        const int index = packet.value(QStringLiteral("stream_index")).toInt();
        const qint64 dts = packet.value(QStringLiteral("dts")).toVariant().toLongLong();
        if (last.contains(index) && dts <= last.value(index))
            return false;
        last[index] = dts;
    }
    // Left unwritten when a time stamp fails to rise, since the loop has returned by then.
    if (packetCount)
        *packetCount = packets.size();
    return !packets.isEmpty();
}

} // namespace probe
