#include "afecamerawidget.h"

#include "afecamerasettings.h"
#include "afeexchange.h"
#include "afeprocessingthread.h"
#include "apphelper.h"
#include "capturespec.h"
#include "cataloguecamera.h"
#include "devicecatalogue.h"
#include "emotionanalysiswidget.h"
#include "etwrapper.h"
#include "eyetrackerwidget.h"
#include "facedetectioncsv.h"
#include "fileutilities.h"
#include "identificationdatabasewidget.h"
#include "liveoptions.h"
#include "mediahelper.h"
#include "onlineanalyticswidget.h"
#include "recordercontrolwidget.h"
#include "screencastcontrolwidget.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "videowidgetwithoverlay.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Used when the controls give no positive frame rate.
const double fallbackFrameRate = 30.0;
// Limits both a single request to the recording service and the whole wait for open requests in
// the destructor.
const int notificationTimeoutMs = 2000;

} // namespace

AfeCameraWidget::AfeCameraWidget(QWidget *parent) : Tab(parent)
{
    // Needed only while build() runs, so it may go at the end of the constructor.
    const std::unique_ptr<DeviceCatalogue> catalogue(DeviceCatalogue::create(nullptr));
    build(catalogue.get());
}

AfeCameraWidget::AfeCameraWidget(const DeviceCatalogue *catalogue, QWidget *parent) : Tab(parent)
{
    build(catalogue);
}

AfeCameraWidget::~AfeCameraWidget()
{
    // Closing the tab or quitting mid-recording: the files are finished here, and the
    // service hears of the stop before the network goes with the tab.
    m_controls->stopRecording();
    // Returns at once when the line above has already led here through the controls' stop signal,
    // because m_table is null by then.
    stopRecording();
    waitForNotifications();
    m_cameraView->stopCapture();
    m_screenView->stopCapture();
}

// The order matters: the settings are loaded before the controls receive them, the worker exists
// before the side panels take its pointer, and signals are connected only when all the parts they
// reach have been built.
void AfeCameraWidget::build(const DeviceCatalogue *catalogue)
{
    setTitle(tr("Camera"));
    setWindowTitle(tr("Sorvex Camera"));
    setWindowIcon(MediaHelper::icon(QStringLiteral(":/icons/camera.svg")));
    m_settings =
        new AfeCameraSettings(settingsFolder() + QStringLiteral("AfeCameraSettings.xml"), this);
    m_settings->reload();
    m_controls = new RecorderControlWidget(m_settings, catalogue, this);
    m_cameraView = new VideoWidgetWithOverlay(this);
    m_screenControls = new ScreencastControlWidget(catalogue, this);
    m_screenView = new VideoWidget(this);
    // With the Ignored policy the size hint of a view has no say in the layout, so the video's
    // size cannot force the window to grow.
    m_cameraView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_screenView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto *left = new QWidget(this);
    auto *column = new QVBoxLayout(left);
    column->addWidget(m_controls, 0);
    column->addWidget(m_cameraView, 1);
    column->addWidget(m_screenControls, 0);
    column->addWidget(m_screenView, 1);

    m_worker = new AfeProcessingThread(this);
    buildSideTabs();
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(left);
    splitter->addWidget(m_sideTabs);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(splitter);
    m_network = new QNetworkAccessManager(this);
    connectParts();

    // Emitted by hand to run the connected slots once for the initial choice: this opens the
    // chosen camera and shows or hides the screen part. It must follow connectParts(), or nothing
    // would react.
    emit m_controls->inputChanged();
    emit m_controls->screenCastChanged();
    emit m_screenControls->inputChanged();
}

// The identification and eye-tracker parts are optional. Their pointers stay null when the
// condition fails, so code that uses them has to test them first, as onCameraImage() and
// startRecording() do.
void AfeCameraWidget::buildSideTabs()
{
    m_sideTabs = new QTabWidget(this);
    m_emotionPanel = new EmotionAnalysisWidget(m_worker, this);
    m_sideTabs->addTab(m_emotionPanel, tr("Обработка"));
    // A relative path, so the result depends on the working directory of the process.
    if (QFile::exists(QStringLiteral("model/e.n"))) {
        m_identificationPanel =
            new IdentificationDatabaseWidget(SorvexModel::faceIdentifierThread(), m_worker, this);
        m_sideTabs->addTab(m_identificationPanel, tr("Идентификация"));
    }
    if (LiveOptions::eyeTrackerRunning()) {
        m_tracker = new ETWrapper(this);
        m_eyeTrackerPanel = new EyeTrackerWidget(m_tracker, this);
        m_sideTabs->addTab(m_eyeTrackerPanel, tr("Трекинг глаз"));
    }
}

void AfeCameraWidget::connectParts()
{
    connect(m_cameraView, &VideoWidget::gotImage, this, &AfeCameraWidget::onCameraImage);
    connect(m_cameraView, &VideoWidget::inputFailed, this, &AfeCameraWidget::onCameraFailed);
    // onFrameProcessed() reads the flag that onFrameTaken() sets, so for one frame frameTaken has
    // to be delivered before frameProcessed.
    connect(m_worker, &AfeProcessingThread::frameTaken, this, &AfeCameraWidget::onFrameTaken);
    connect(m_worker, &AfeProcessingThread::frameProcessed, this,
            &AfeCameraWidget::onFrameProcessed);
    connect(m_controls, &RecorderControlWidget::screenCastChanged, this,
            &AfeCameraWidget::onScreenCastChanged);
    connect(m_controls, &RecorderControlWidget::inputChanged, this,
            &AfeCameraWidget::restartCameraInput);
    connect(m_controls, &RecorderControlWidget::start, this, &AfeCameraWidget::startRecording);
    connect(m_controls, &RecorderControlWidget::stop, this, &AfeCameraWidget::stopRecording);
    connect(m_screenControls, &ScreencastControlWidget::inputChanged, this,
            &AfeCameraWidget::restartScreenInput);
}

QList<QMenu *> AfeCameraWidget::menus()
{
    return {};
}

QUrl AfeCameraWidget::recordingServiceUrl()
{
    const QUrl fromEnvironment(qEnvironmentVariable("SORVEX_RECORDING_URL"));
    // A value without a scheme, such as localhost:2336, is parsed as scheme "localhost" and a
    // path; it has no host and so gives way to the default, like an unset variable.
    if (fromEnvironment.isValid() && !fromEnvironment.host().isEmpty())
        return fromEnvironment;
    return QUrl(QStringLiteral("http://127.0.0.1:2336"));
}

void AfeCameraWidget::onCameraImage(const QImage &image)
{
    ++m_shownFrames;
    const quint64 number = m_worker->processFrame(image);
    if (m_table)
        m_handedFrames.insert(number, m_cameraView->shownFrameIndex());
    // The eye-tracker panel's live view shows the camera with its overlays while it is seen.
    if (m_eyeTrackerPanel && m_eyeTrackerPanel->isVisible())
        m_eyeTrackerPanel->liveView()->setImage(image);
}

// Without a chosen camera the current capture is left as it is. Otherwise the old capture is
// stopped first, and a new one starts only if the view accepts the new input; if not, the view
// stays stopped.
void AfeCameraWidget::restartCameraInput()
{
    CatalogueCamera *camera = m_controls->camera();
    if (m_controls->cameraName().isEmpty() || !camera)
        return;
    const double rate = m_controls->frameRate() > 0 ? m_controls->frameRate() : fallbackFrameRate;
    const CaptureSpec spec = CaptureSpec::camera(camera->device(), m_controls->microphone(), rate,
                                                 m_controls->resolution());
    m_cameraView->stopCapture();
    if (m_cameraView->onInputChanged(spec, m_controls->rotation()))
        m_cameraView->startCapture();
}

// Does nothing while the screen box is off, so a change in the screen controls cannot start a
// capture nobody asked for.
void AfeCameraWidget::restartScreenInput()
{
    if (!m_controls->isScreenChecked())
        return;
    const QRect screen = m_screenControls->screenRect();
    if (screen.isEmpty())
        return;
    m_screenView->stopCapture();
    // The screen is captured and recorded with rotation 0; the rotation setting applies to the
    // camera only.
    if (m_screenView->onInputChanged(CaptureSpec::desktop(screen), 0))
        m_screenView->startCapture();
}

void AfeCameraWidget::onScreenCastChanged()
{
    const bool on = m_controls->isScreenChecked();
    m_screenControls->setVisible(on);
    m_screenView->setVisible(on);
    // Goes through the signal of the screen controls, which connectParts() ties to
    // restartScreenInput().
    if (on)
        emit m_screenControls->inputChanged();
    else
        m_screenView->stopCapture();
}

void AfeCameraWidget::startRecording(const QString &name)
{
    const QString records = AfeCameraSettings::recordsFolder(m_settings->getRecordsPath());
    const bool withScreen = m_controls->isScreenChecked();
    if (!m_cameraView->isCapturing()) {
        refuseRecording(tr("Камера не открыта, запись не начата"));
        return;
    }
    if (withScreen && !m_screenView->isCapturing()) {
        refuseRecording(tr("Экран не открыт, запись не начата"));
        return;
    }
    if (!prepareFolder(records, name)) {
        refuseRecording(tr("Не удалось создать папку записи") + QLatin1Char('\n') + records +
                        QLatin1Char('/') + name);
        return;
    }
    const QString base = records + QLatin1Char('/') + name + QLatin1Char('/') + name;
    if (!startViews(base, withScreen))
        return;
    m_recordingBase = base;
    m_screenRecording = withScreen;
    notifyService("/startRecord?path=" + QUrl::toPercentEncoding(base, "/"));
    if (m_tracker)
        m_tracker->startRecording(base + QStringLiteral(".mp4"));
    m_frameCounter = 0;
    m_handedFrames.clear();
    m_takenFrameIndex = -1;
    m_rowsWithoutResult = 0;
    m_recordTimer.restart();
    m_table = new FaceDetectionCSV(base + QStringLiteral(".mp4.sorvex.csv"), this);
}

bool AfeCameraWidget::startViews(const QString &base, bool withScreen)
{
    const QString camera = base + QStringLiteral(".mp4");
    m_cameraView->startRecord(camera, m_controls->rotation());
    // startRecord() is not asked for a result here; success is read from the state of the view
    // afterwards.
    if (!m_cameraView->isRecording()) {
        refuseRecording(tr("Не удалось начать запись") + QLatin1Char('\n') + camera);
        return false;
    }
    if (!withScreen)
        return true;
    const QString screen = base + QStringLiteral("_1.mp4");
    m_screenView->startRecord(screen, 0);
    if (!m_screenView->isRecording()) {
        // The camera encoder is already running at this point and has to be stopped again, or it
        // would go on without a table and without a way to end it through stopRecording().
        m_cameraView->stopRecord();
        refuseRecording(tr("Не удалось начать запись") + QLatin1Char('\n') + screen);
        return false;
    }
    return true;
}

bool AfeCameraWidget::prepareFolder(const QString &records, const QString &name)
{
    // A new account may have no movies folder yet: the records folder is made with the
    // recording's own.
    const QString folder = FileUtilities::childPath(records, name);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // The user agreed to overwrite: nothing of the old recording may mix with the new one.
    const QString base = folder + QLatin1Char('/') + name;
    for (const char *suffix : { ".mp4.sorvex.csv", "_1.mp4", ".mp4_et.csv" })
        QFile::remove(base + QLatin1String(suffix));
    return true;
}

// Called while m_table is still null, so a stop signal coming back from the controls ends at once
// in stopRecording().
void AfeCameraWidget::refuseRecording(const QString &message)
{
    qDebug() << "AfeCameraWidget: recording not started";
    m_controls->stopRecording();
    AppHelper::warningMessage(message, QString(), QMessageBox::Warning, this);
}

void AfeCameraWidget::stopRecording()
{
    if (!m_table)
        return;
    notifyService("/stopRecord");
    m_cameraView->stopRecord();
    if (m_screenRecording)
        m_screenView->stopRecord();
    m_screenRecording = false;
    if (m_tracker)
        m_tracker->stopRecording();
    // Every frame of the video has its row, also those whose results never came.
    fillRowsBefore(m_cameraView->recordedFrames());
    m_table->save(m_table->path());
    delete m_table;
    m_table = nullptr;
}

void AfeCameraWidget::onCameraFailed()
{
    qDebug() << "AfeCameraWidget: camera input failed";
    // Outside a recording a failure is only logged; the user sees a message only when a recording
    // was cut short.
    if (!m_table)
        return;
    // The controls leave their recording state first. If their signal has already ended the
    // recording, the next call does nothing, and m_recordingBase still names the file for the
    // message.
    m_controls->stopRecording();
    stopRecording();
    AppHelper::warningMessage(tr("Камера перестала отвечать, запись остановлена") +
                                  QLatin1Char('\n') + m_recordingBase + QStringLiteral(".mp4"),
                              QString(), QMessageBox::Warning, this);
}

void AfeCameraWidget::onFrameTaken(quint64 number)
{
    // Frames numbered below it were replaced before the worker took them.
    m_takenFrameIndex = m_handedFrames.value(number, -1);
    while (!m_handedFrames.isEmpty() && m_handedFrames.firstKey() <= number)
        m_handedFrames.erase(m_handedFrames.begin());
}

void AfeCameraWidget::onFrameProcessed(const FaceDetection &detection)
{
    ++m_analysedFrames;
    // A frame that is not in the video (handed to the worker before the recording began, or
    // captured before it and shown after) is shown, but gets no row.
    const int videoFrame = m_table ? m_takenFrameIndex : -1;
    FaceDetection copy = detection;
    copy.frame = videoFrame >= 0 ? videoFrame : m_frameCounter;
    if (!m_table || videoFrame >= 0)
        m_frameCounter = copy.frame + 1;
    copy.timestamp = m_recordTimer.isValid() ? m_recordTimer.elapsed() : 0;
    // Only the new rows are appended to the file, those without a result together with the
    // row after them; a whole rewrite per frame would grow with the length of the recording.
    if (videoFrame >= 0) {
        fillRowsBefore(videoFrame);
        m_table->setDetection(copy, true);
    }
    m_cameraView->setFaceDetection(copy);
    if (AfeExchange *feed = AfeExchange::instance())
        feed->onEmotionsDetected(copy, m_cameraView->frameSize().width(),
                                 m_cameraView->frameSize().height());
}

void AfeCameraWidget::fillRowsBefore(int frame)
{
    FaceDetection none;
    none.timestamp = m_recordTimer.elapsed();
    for (int row = m_table->count(); row < frame; ++row) {
        none.frame = row;
        m_table->setDetection(none, false);
        ++m_rowsWithoutResult;
    }
}

// Sends a GET and returns without waiting. The argument must already be percent-encoded, because
// it is joined to the address as bytes and parsed strictly, without further encoding.
void AfeCameraWidget::notifyService(const QByteArray &encodedPathAndQuery)
{
    const QByteArray base = recordingServiceUrl().toEncoded(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    QNetworkRequest request(QUrl::fromEncoded(base + encodedPathAndQuery, QUrl::StrictMode));
    request.setTransferTimeout(notificationTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_notifications << reply;
    // finished is also emitted after an error or a timeout, so a reply leaves the list in these
    // cases too. The reply is the sender of this signal and may only be deleted later.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        m_notifications.removeAll(reply);
        reply->deleteLater();
    });
}

// Keeps an event loop running until the list of open requests is empty or the time limit is
// reached, whichever comes first.
void AfeCameraWidget::waitForNotifications()
{
    if (m_notifications.isEmpty())
        return;
    QEventLoop loop;
    QTimer::singleShot(notificationTimeoutMs, &loop, &QEventLoop::quit);
    // Slots run in the order they were connected, so the handler from notifyService() has already
    // removed the reply when this one looks at the list.
    for (QNetworkReply *reply : qAsConst(m_notifications))
        connect(reply, &QNetworkReply::finished, &loop, [this, &loop] {
            if (m_notifications.isEmpty())
                loop.quit();
        });
    // User input is held back, since this runs while the tab is being destroyed and no click
    // should start anything in it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
