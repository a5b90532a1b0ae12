#pragma once

#include <QString>
#include <QStringList>

// Choices of the live tab that the user makes outside the program: which device catalogue
// to list, which photograph the virtual camera shows, and how the eye-tracker program is
// called. An environment variable wins over the setting in the application's settings
// ("Live/..." keys of QSettings), so a test or a machine without devices can pick them per run.
//
// Threading: any thread (read-only).
class LiveOptions
{
public:
    // SORVEX_DEVICES or "Live/Devices": "virtual" lists the lavfi camera and the sine
    // microphone instead of the system's devices.
    static bool virtualDevices();
    // SORVEX_VIRTUAL_PHOTO or "Live/VirtualPhoto": the picture of the virtual camera; empty
    // for none (the test pattern only).
    static QString virtualPhotograph();
    // SORVEX_ET_PROCESSES or "Live/EyeTrackerProcesses" (comma-separated): the process
    // names of the eye-tracker program, the two defaults when neither is set.
    static QStringList eyeTrackerProcessNames();
    // True when a process of one of those names runs.
    static bool eyeTrackerRunning();

private:
    static QString value(const char *environment, const QString &key);
};
