#pragma once

#include "writer.h"

// Writes frames start to end - 1 as a video at path, then queues its recompression on the
// shared post-processing queue. Every 64th frame it lets pending events run for up to
// 10 ms, so that a progress dialog repaints.
class VideoWriter : public Writer
{
    Q_OBJECT

public:
    explicit VideoWriter(QObject *parent = nullptr);

    // The range is limited to the video's frames; false (and no file, no job) when the
    // output cannot be opened or no frame of the range can be read.
    bool write(ExactFrameReader *reader, const QString &path, NumericTableCSV *table, int start,
               int end) override;
};
