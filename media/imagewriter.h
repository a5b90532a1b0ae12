#pragma once

#include "writer.h"

// Writes frame start alone as a PNG image: path with a final ".mp4" replaced by ".png".
// A start before the video (the -1 of a fragment without interval) takes its first frame.
class ImageWriter : public Writer
{
    Q_OBJECT

public:
    explicit ImageWriter(QObject *parent = nullptr);

    bool write(ExactFrameReader *reader, const QString &path, NumericTableCSV *table, int start,
               int end) override;

    static QString imagePath(const QString &path);
};
