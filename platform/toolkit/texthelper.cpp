/*
 * Stateless formatters for durations, lists and timestamps, which replace unusable input with a
 * default instead of failing.
 */
#include "texthelper.h"

#include <algorithm>
#include <cmath>

QString TextHelper::TimeToText(double seconds, bool milliseconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    const bool negative = seconds < 0;
    // Whole milliseconds first, so that 59.9996 s shows as a full minute and not ":60".
    const double limit = 1000.0 * 3600 * 1000000;
    // The cap, a million hours, keeps the rounded number within the range of qint64.
    const qint64 totalMs = qint64(std::llround(std::min(std::fabs(seconds) * 1000.0, limit)));
    const qint64 shownMs = milliseconds ? totalMs : totalMs / 1000 * 1000;
    // Avoids "-00:00": -0.4 s without milliseconds comes down to 0 and is formatted again as plain
    // zero.
    if (negative && shownMs == 0)
        return TimeToText(0, milliseconds);
    const qint64 totalSeconds = shownMs / 1000;
    const qint64 hours = totalSeconds / 3600;
    // 3725 s is 62 whole minutes, 2 past the hour, and gives "1:02:05".
    const int minutes = int(totalSeconds / 60 % 60);
    const int secs = int(totalSeconds % 60);
    QString text = negative ? QStringLiteral("-") : QString();
    if (hours > 0)
        text += QString::number(hours) + QLatin1Char(':');
    text += QStringLiteral("%1:%2")
                .arg(minutes, 2, 10, QLatin1Char('0'))
                .arg(secs, 2, 10, QLatin1Char('0'));
    if (milliseconds)
        text += QStringLiteral(".%1").arg(int(shownMs % 1000), 3, 10, QLatin1Char('0'));
    return text;
}

QString TextHelper::join(const QStringList &items, const QString &separator, const QString &prefix,
                         const QString &suffix)
{
    QString text;
    for (int i = 0; i < items.size(); ++i) {
        // Put before each item but the first, so no separator trails and an empty list gives an
        // empty text.
        if (i)
            text += separator;
        text += prefix + items.at(i) + suffix;
    }
    return text;
}

QString TextHelper::DateTimeFileString(const QDateTime &dateTime, bool milliseconds)
{
    // The formats use hyphens for the time because Windows forbids colons in file names.
    const QDateTime when = dateTime.isValid() ? dateTime : QDateTime::currentDateTime();
    return when.toString(milliseconds ? QStringLiteral("yyyy-MM-dd_hh-mm-ss-zzz")
                                      : QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
}
