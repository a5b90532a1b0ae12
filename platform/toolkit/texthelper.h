#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <Qt>

// Text forms of times and lists.
//
// Threading: every function is safe from any thread.
class TextHelper
{
public:
    // For QString::split, whatever the Qt version spells it.
    static constexpr Qt::SplitBehaviorFlags SkipEmptyParts = Qt::SkipEmptyParts;

    // A duration as "mm:ss", or "h:mm:ss" from one hour on; with milliseconds the
    // thousandths follow as ".zzz". Without them the seconds are truncated. A negative
    // duration gets a leading "-"; a value that is not finite reads as 0.
    static QString TimeToText(double seconds, bool milliseconds);
    // Each item between prefix and suffix, the items joined by separator.
    static QString join(const QStringList &items, const QString &separator,
                        const QString &prefix = QString(), const QString &suffix = QString());
    // A date and time usable in file names, "yyyy-MM-dd_hh-mm-ss", with milliseconds
    // "yyyy-MM-dd_hh-mm-ss-zzz". A null (or invalid) dateTime means now.
    static QString DateTimeFileString(const QDateTime &dateTime, bool milliseconds);
};
