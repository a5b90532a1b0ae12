#pragma once

#include "facedetection.h"
#include "tab.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

class AfeCameraSettings;
class AfeProcessingThread;
class DeviceCatalogue;
class ETWrapper;
class EmotionAnalysisWidget;
class EyeTrackerWidget;
class FaceDetectionCSV;
class IdentificationDatabaseWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QTabWidget;
class RecorderControlWidget;
class ScreencastControlWidget;
class VideoWidget;
class VideoWidgetWithOverlay;

// The main window's tab for live work: the chosen camera with the landmarks of its face,
// optionally one screen, live analysis of every shown camera frame by the tab's own worker,
// and recordings of camera, screen, gaze data and per-frame results into one folder per
// recording under the camera settings' RecordsPath, announced to the local recording
// service. Analysed frames also go to the live results feed.
//
// Threading: GUI thread; the worker's results and the views' failures arrive queued.
class AfeCameraWidget : public Tab
{
    Q_OBJECT

public:
    explicit AfeCameraWidget(QWidget *parent = nullptr);
    // With the devices of catalogue (not owned; only read while constructing).
    AfeCameraWidget(const DeviceCatalogue *catalogue, QWidget *parent);
    ~AfeCameraWidget() override;

    QList<QMenu *> menus() override;

    // The recording service's address: SORVEX_RECORDING_URL, else http://127.0.0.1:2336.
    static QUrl recordingServiceUrl();

    AfeCameraSettings *settings() const { return m_settings; }
    RecorderControlWidget *recorderControls() const { return m_controls; }
    ScreencastControlWidget *screencastControls() const { return m_screenControls; }
    VideoWidgetWithOverlay *cameraView() const { return m_cameraView; }
    VideoWidget *screenView() const { return m_screenView; }
    AfeProcessingThread *worker() const { return m_worker; }
    QTabWidget *sideTabs() const { return m_sideTabs; }
    EmotionAnalysisWidget *emotionPanel() const { return m_emotionPanel; }
    IdentificationDatabaseWidget *identificationPanel() const { return m_identificationPanel; }
    EyeTrackerWidget *eyeTrackerPanel() const { return m_eyeTrackerPanel; }
    ETWrapper *eyeTracker() const { return m_tracker; }
    bool isRecording() const { return m_table != nullptr; }
    // The base path (folder and name, without suffix) of the running or last recording.
    QString recordingBase() const { return m_recordingBase; }
    int shownFrames() const { return m_shownFrames; }
    int analysedFrames() const { return m_analysedFrames; }
    // The rows of the running or last recording that hold no result: their video frames were
    // not analysed (the analysis skips frames while it is busy, and the last frames' results
    // come after the stop).
    int rowsWithoutResult() const { return m_rowsWithoutResult; }

public slots:
    void restartCameraInput();
    void restartScreenInput();
    void onScreenCastChanged();
    void startRecording(const QString &name);
    void stopRecording();
    void onFrameProcessed(const FaceDetection &detection);

private:
    void build(const DeviceCatalogue *catalogue);
    void buildSideTabs();
    void connectParts();
    void onCameraImage(const QImage &image);
    void onFrameTaken(quint64 number);
    // Rows without a result for the video frames from the table's end up to frame, kept in
    // memory until the next save.
    void fillRowsBefore(int frame);
    void onCameraFailed();
    bool prepareFolder(const QString &records, const QString &name);
    // Starts the camera (and screen) encoders; false, with nothing left recording and the
    // user told, when one of them cannot start.
    bool startViews(const QString &base, bool withScreen);
    void refuseRecording(const QString &message);
    void notifyService(const QByteArray &encodedPathAndQuery);
    void waitForNotifications();

    FaceDetectionCSV *m_table = nullptr;
    QElapsedTimer m_recordTimer;
    int m_frameCounter = 0;
    AfeCameraSettings *m_settings = nullptr;
    RecorderControlWidget *m_controls = nullptr;
    VideoWidgetWithOverlay *m_cameraView = nullptr;
    ScreencastControlWidget *m_screenControls = nullptr;
    VideoWidget *m_screenView = nullptr;
    AfeProcessingThread *m_worker = nullptr;
    QTabWidget *m_sideTabs = nullptr;
    EmotionAnalysisWidget *m_emotionPanel = nullptr;
    IdentificationDatabaseWidget *m_identificationPanel = nullptr;
    EyeTrackerWidget *m_eyeTrackerPanel = nullptr;
    ETWrapper *m_tracker = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QList<QNetworkReply *> m_notifications;
    QString m_recordingBase;
    bool m_screenRecording = false;
    int m_shownFrames = 0;
    int m_analysedFrames = 0;
    // While recording: for each frame handed to the worker and not yet taken by it (by its
    // submission number), its place in the recording's video (-1 when it is not in it); and
    // the same for the frame whose results arrive now. Row r is the video's frame r, so only
    // frames in the video get rows.
    QMap<quint64, int> m_handedFrames;
    int m_takenFrameIndex = -1;
    int m_rowsWithoutResult = 0;
};
