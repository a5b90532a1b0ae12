#pragma once

#include <QList>
#include <QMetaType>
#include <QRect>

// One frame proposed by the best-neutral-frame search, with its head angles, AU values,
// scores and face rectangle. A plain value.
struct NeutralFrameCandidate
{
    double absX = 0.0; // absolute head rotation about x, degrees
    double absY = 0.0;
    double absZ = 0.0;
    int xScore = 0; // 0..100
    int yScore = 0;
    int zScore = 0;
    int axisScore = 0; // xScore + yScore + zScore
    int frame = 0; // the "frame" column
    QList<int> auValues; // normalised AU values, in the table's AU order
    int auScore = 0;
    QRect face; // landmark bounds; empty until the frame is chosen
};

Q_DECLARE_METATYPE(NeutralFrameCandidate)
