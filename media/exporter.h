#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class ExactFrameReader;
class NumericTableCSV;

// Writes the output of one exported fragment: its emotion table and its rendered frames
// (a video, or one PNG image for a fragment shorter than two frames).
//
// Threading: GUI thread only. exportVideo processes events while it writes, so the caller
// must not change the reader or the table meanwhile. Keeps no state between calls.
class Exporter : public QObject
{
    Q_OBJECT

public:
    explicit Exporter(QObject *parent = nullptr);

    // The table "frame", "ts", six emotion columns, one row per value of the first list.
    // Nothing at all for start >= end. False when the file cannot be written.
    bool exportEmotions(const QString &path, const QList<QList<int>> &perEmotion, int start,
                        int end, double fps);
    // flags: 1 emotion bars (chosen by visibleNames), 2 landmark mask. False when no file
    // could be written.
    bool exportVideo(ExactFrameReader *reader, const QString &path,
                     const QSet<QString> &visibleNames, NumericTableCSV *table, int start, int end,
                     int flags);

signals:
    void progress(int percent);
};
