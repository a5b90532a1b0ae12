/*
 * Reads the live tab's options afresh on each call, with no cache, so a changed setting counts
 * from the next call. The public readers get their text through value() and clean it up as their
 * option needs.
 */
#include "liveoptions.h"

#include "apphelper.h"

#include <QSettings>

QString LiveOptions::value(const char *environment, const QString &key)
{
    // A variable that is set but empty still wins and hides the stored setting.
    if (qEnvironmentVariableIsSet(environment))
        return qEnvironmentVariable(environment);
    return QSettings().value(QStringLiteral("Live/") + key).toString();
}

bool LiveOptions::virtualDevices()
{
    return value("SORVEX_DEVICES", QStringLiteral("Devices")).trimmed().toLower() ==
        QLatin1String("virtual");
}

QString LiveOptions::virtualPhotograph()
{
    return value("SORVEX_VIRTUAL_PHOTO", QStringLiteral("VirtualPhoto"));
}

QStringList LiveOptions::eyeTrackerProcessNames()
{
    QStringList names;
    const QStringList parts = value("SORVEX_ET_PROCESSES", QStringLiteral("EyeTrackerProcesses"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Blank parts are dropped: "a, ,b" gives a and b, while " , " gives no names and so falls back
    // to the defaults below.
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    }
    if (names.isEmpty())
        names = QStringList { QStringLiteral("KorvalisEyeTracker"), QStringLiteral("eyetracker") };
    return names;
}

bool LiveOptions::eyeTrackerRunning()
{
    const QStringList names = eyeTrackerProcessNames();
    for (const QString &name : names) {
        if (AppHelper::applicationIsRunning(name))
            return true;
    }
    return false;
}
