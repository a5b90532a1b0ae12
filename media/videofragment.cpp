/*
 * Builds an export interval with display texts for both ends.
 */
#include "videofragment.h"

#include "texthelper.h"

namespace {
QString positionText(int frame, double fps)
{
    // Frame 75 at 25 fps is 3 seconds; an unknown rate gives 0.
    const double seconds = fps > 0 ? frame / fps : 0.0;
    return TextHelper::TimeToText(seconds, true) + QStringLiteral(" #") + QString::number(frame);
}
} // namespace

VideoFragment::VideoFragment(int start, int end, double fps)
    : start(start), fps(fps), end(end), startText(positionText(start, fps)),
      endText(positionText(end, fps))
{
    registerMetaType();
}

void VideoFragment::registerMetaType()
{
    // The static initialiser registers once, however often this is called.
    static const int id = qRegisterMetaType<VideoFragment *>("VideoFragment*");
    Q_UNUSED(id)
}
