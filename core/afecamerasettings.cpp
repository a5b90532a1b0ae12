/*
 * Sets the default recordings folder when the settings object is built, turns a stored path into
 * an absolute folder, and defines the property accessors through macros.
 */
#include "afecamerasettings.h"
#include "settingsproperty.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// Names the settings editor shows through the "Generic" context, listed here so that the
// catalogues carry them.
[[maybe_unused]] const char *const translatableNames[] = {
    QT_TRANSLATE_NOOP("Generic", "LastCamera"),
    QT_TRANSLATE_NOOP("Generic", "RecordsPath"),
    QT_TRANSLATE_NOOP("Generic", "RecordAudio"),
    QT_TRANSLATE_NOOP("Generic", "RecordFrameRate"),
    QT_TRANSLATE_NOOP("Generic", "IsScreenRecording"),
    QT_TRANSLATE_NOOP("Generic", "ScreenRecordFrameRate"),
    QT_TRANSLATE_NOOP("Generic", "Recording"),
    QT_TRANSLATE_NOOP("Generic", "RecordingScreen"),
    // Units of the class information "Suffix".
    QT_TRANSLATE_NOOP("Generic", "Hz"),
};

} // namespace

AfeCameraSettings::AfeCameraSettings(const QString &file, QObject *parent)
    : KXSettings(file, true, parent, KXSettingsXml)
{
    // The in-class initialisers leave both empty, as this default is only known at run time; a
    // later reload() can then replace the value.
    m_recordsPathDefault = m_recordsPath = getDefRecordPath();
}

QString AfeCameraSettings::getDefRecordPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString AfeCameraSettings::recordsFolder(const QString &recordsPath)
{
    // Without this check an empty path would resolve to the home folder itself.
    if (recordsPath.trimmed().isEmpty())
        return QString();
    // An absolute path keeps its place; with home /home/u, "clips/../rec" becomes /home/u/rec.
    return QDir::cleanPath(QDir::home().absoluteFilePath(recordsPath));
}

// The number form is for the properties with a minimum and maximum: a frame rate of 60 is clamped
// to 30.
SORVEX_PLAIN_SETTING(AfeCameraSettings, QString, const QString &, LastCamera, m_lastCamera)
SORVEX_PLAIN_SETTING(AfeCameraSettings, QString, const QString &, RecordsPath, m_recordsPath)
SORVEX_PLAIN_SETTING(AfeCameraSettings, bool, bool, RecordAudio, m_recordAudio)
SORVEX_NUMBER_SETTING(AfeCameraSettings, int, int, RecordFrameRate, m_recordFrameRate)
SORVEX_PLAIN_SETTING(AfeCameraSettings, bool, bool, IsScreenRecording, m_isScreenRecording)
SORVEX_NUMBER_SETTING(AfeCameraSettings, int, int, ScreenRecordFrameRate, m_screenRecordFrameRate)
