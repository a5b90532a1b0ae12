#pragma once

#include <QMetaType>
#include <QString>

// One interval of a video chosen for export. A plain record: the video tab creates it on
// the heap and the export list refers to it; it is read and changed on the GUI thread only.
struct VideoFragment
{
    enum Flag { FragmentEmotions = 1, FragmentMask = 2 };

    VideoFragment(int start, int end, double fps);

    QString name;
    int start = 0;
    double fps = 0;
    int end = 0;
    QString startText;
    QString endText;
    int flags = 0;
    bool enabled = true;

    // Registers "VideoFragment*" with the meta-object system; safe to call repeatedly.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(VideoFragment *)
