#pragma once

#include "kxsettings.h"

#include <QString>

// The recording options of a camera tab, stored in the file the tab passes (the data
// folder followed by "AfeCameraSettings.xml"). Each property P has getP, setP, resetP and
// the signal changedP; setters clamp numbers, ignore unchanged values and store the file.
// Two objects on one file each write their own changes.
//
// Threading: lives on the GUI thread of its camera tab and is changed only there.
class AfeCameraSettings : public KXSettings
{
    Q_OBJECT
    // One line per entry; moc reads these as plain text.
    // clang-format off
    Q_CLASSINFO("LastCameraDefault", "\"\"")
    Q_CLASSINFO("LastCameraNotVisible", "true")
    Q_CLASSINFO("LastCameraEditable", "true")
    Q_CLASSINFO("RecordsPathCategory", "Recording")
    Q_CLASSINFO("RecordsPathDefault", "getDefRecordPath()")
    Q_CLASSINFO("RecordsPathSpecialType", "PickFolder")
    Q_CLASSINFO("RecordsPathEditable", "true")
    Q_CLASSINFO("RecordAudioDefault", "false")
    Q_CLASSINFO("RecordAudioEditable", "true")
    Q_CLASSINFO("RecordFrameRateCategory", "Recording")
    Q_CLASSINFO("RecordFrameRateDefault", "15")
    Q_CLASSINFO("RecordFrameRateMinimum", "1")
    Q_CLASSINFO("RecordFrameRateMaximum", "30")
    Q_CLASSINFO("RecordFrameRateStep", "1")
    Q_CLASSINFO("RecordFrameRateSuffix", "Hz")
    Q_CLASSINFO("RecordFrameRateEditable", "true")
    Q_CLASSINFO("IsScreenRecordingCategory", "RecordingScreen")
    Q_CLASSINFO("IsScreenRecordingDefault", "false")
    Q_CLASSINFO("IsScreenRecordingEditable", "true")
    Q_CLASSINFO("ScreenRecordFrameRateCategory", "RecordingScreen")
    Q_CLASSINFO("ScreenRecordFrameRateDefault", "10")
    Q_CLASSINFO("ScreenRecordFrameRateMinimum", "1")
    Q_CLASSINFO("ScreenRecordFrameRateMaximum", "30")
    Q_CLASSINFO("ScreenRecordFrameRateStep", "1")
    Q_CLASSINFO("ScreenRecordFrameRateSuffix", "Hz")
    Q_CLASSINFO("ScreenRecordFrameRateVisibleBinded", "IsScreenRecording:1")
    Q_CLASSINFO("ScreenRecordFrameRateEditable", "true")

    Q_PROPERTY(QString LastCamera READ getLastCamera WRITE setLastCamera RESET resetLastCamera NOTIFY changedLastCamera)
    Q_PROPERTY(QString RecordsPath READ getRecordsPath WRITE setRecordsPath RESET resetRecordsPath NOTIFY changedRecordsPath)
    Q_PROPERTY(bool RecordAudio READ getRecordAudio WRITE setRecordAudio RESET resetRecordAudio NOTIFY changedRecordAudio)
    Q_PROPERTY(int RecordFrameRate READ getRecordFrameRate WRITE setRecordFrameRate RESET resetRecordFrameRate NOTIFY changedRecordFrameRate)
    Q_PROPERTY(bool IsScreenRecording READ getIsScreenRecording WRITE setIsScreenRecording RESET resetIsScreenRecording NOTIFY changedIsScreenRecording)
    Q_PROPERTY(int ScreenRecordFrameRate READ getScreenRecordFrameRate WRITE setScreenRecordFrameRate RESET resetScreenRecordFrameRate NOTIFY changedScreenRecordFrameRate)
    // clang-format on

public:
    // The creator calls reload() to read the stored values.
    explicit AfeCameraSettings(const QString &file, QObject *parent = nullptr);

    // The folder a RecordsPath names: a relative path lies in the user's home folder (the
    // program runs in its own folder, and the recording service runs in another). Empty
    // for an empty path.
    static QString recordsFolder(const QString &recordsPath);

    Q_INVOKABLE QString getLastCamera() const;
    Q_INVOKABLE QString getRecordsPath() const;
    Q_INVOKABLE bool getRecordAudio() const;
    Q_INVOKABLE int getRecordFrameRate() const;
    Q_INVOKABLE bool getIsScreenRecording() const;
    Q_INVOKABLE int getScreenRecordFrameRate() const;

    Q_INVOKABLE void setLastCamera(const QString &value);
    Q_INVOKABLE void setRecordsPath(const QString &value);
    Q_INVOKABLE void setRecordAudio(bool value);
    Q_INVOKABLE void setRecordFrameRate(int value);
    Q_INVOKABLE void setIsScreenRecording(bool value);
    Q_INVOKABLE void setScreenRecordFrameRate(int value);

    Q_INVOKABLE void resetLastCamera();
    Q_INVOKABLE void resetRecordsPath();
    Q_INVOKABLE void resetRecordAudio();
    Q_INVOKABLE void resetRecordFrameRate();
    Q_INVOKABLE void resetIsScreenRecording();
    Q_INVOKABLE void resetScreenRecordFrameRate();

signals:
    void changedLastCamera(const QString &value);
    void changedRecordsPath(const QString &value);
    void changedRecordAudio(bool value);
    void changedRecordFrameRate(int value);
    void changedIsScreenRecording(bool value);
    void changedScreenRecordFrameRate(int value);

protected:
    // The RecordsPath default, computed anew on each call.
    Q_INVOKABLE QString getDefRecordPath() const;

private:
    QString m_lastCameraDefault = QString();
    QString m_lastCamera = m_lastCameraDefault;
    QString m_recordsPathDefault;
    QString m_recordsPath = m_recordsPathDefault;
    bool m_recordAudioDefault = false;
    bool m_recordAudio = m_recordAudioDefault;
    int m_recordFrameRateDefault = 15;
    int m_recordFrameRateMinimum = 1;
    int m_recordFrameRateMaximum = 30;
    int m_recordFrameRateStep = 1;
    int m_recordFrameRate = m_recordFrameRateDefault;
    bool m_isScreenRecordingDefault = false;
    bool m_isScreenRecording = m_isScreenRecordingDefault;
    int m_screenRecordFrameRateDefault = 10;
    int m_screenRecordFrameRateMinimum = 1;
    int m_screenRecordFrameRateMaximum = 30;
    int m_screenRecordFrameRateStep = 1;
    int m_screenRecordFrameRate = m_screenRecordFrameRateDefault;
};
