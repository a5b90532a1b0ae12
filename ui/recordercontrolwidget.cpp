#include "recordercontrolwidget.h"

#include "abstractsettings.h"
#include "afecamerasettings.h"
#include "cataloguecamera.h"
#include "devicecatalogue.h"
#include "propertylistcontrol.h"
#include "startrecorddialog.h"
#include "texthelper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace {

// Inclusive limit in pixels: a size 1920 wide is offered, one 2560 wide is left out.
const int widestResolution = 1920;

} // namespace

RecorderControlWidget::RecorderControlWidget(AbstractSettings *cameraSettings, QWidget *parent)
    : QWidget(parent), m_settings(cameraSettings)
{
    // This catalogue is destroyed when the constructor returns, while the camera objects taken
    // from it stay in use as item data.
    const std::unique_ptr<DeviceCatalogue> catalogue(DeviceCatalogue::create(nullptr));
    build(cameraSettings);
    fillCameras(catalogue.get());
    fillMicrophones(catalogue.get());
}

RecorderControlWidget::RecorderControlWidget(AbstractSettings *cameraSettings,
                                             const DeviceCatalogue *catalogue, QWidget *parent)
    : QWidget(parent), m_settings(cameraSettings)
{
    build(cameraSettings);
    fillCameras(catalogue);
    fillMicrophones(catalogue);
}

void RecorderControlWidget::build(AbstractSettings *settings)
{
    m_cameras = new QComboBox(this);
    m_resolutions = new QComboBox(this);
    m_microphones = new QComboBox(this);
    m_rotations = new QComboBox(this);
    m_screen = new QCheckBox(tr("Экран"), this);
    m_frameRateField = new QLineEdit(this);
    m_frameRateField->setAlignment(Qt::AlignCenter);
    m_frameRateField->setFixedWidth(30);
    m_frameRateField->setReadOnly(true);
    m_frameRateField->setStyleSheet(QStringLiteral(
        "QLineEdit[readOnly=\"true\"] {color: #808080; background-color: #F0F0F0;}"));
    m_record = new QPushButton(this);
    m_record->setCheckable(true);
    auto *pathEditor = new PropertyListControl(settings, QStringLiteral("RecordsPath"),
                                               PropertyListControl::SingleProperty, this);
    pathEditor->setFixedHeight(25);
    m_tick = new QTimer(this);

    const QStringList angles { QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                               QStringLiteral("270°") };
    // The item data is the position, not the angle, so choosing 270° makes rotation() return 3.
    for (int i = 0; i < angles.size(); ++i)
        m_rotations->addItem(angles.at(i), i);
    m_elapsed = new QLabel(TextHelper::TimeToText(0, true), this);

    auto *rate = new QHBoxLayout;
    rate->setContentsMargins(0, 0, 0, 0);
    rate->setSpacing(1);
    rate->addWidget(new QLabel(tr("FPS"), this));
    rate->addWidget(m_frameRateField);
    rate->addStretch();

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_cameras, 0, 0);
    grid->addWidget(m_resolutions, 0, 1);
    grid->addLayout(rate, 0, 2);
    grid->addWidget(m_microphones, 0, 3);
    grid->addWidget(m_record, 0, 4);
    grid->addWidget(pathEditor, 1, 0, 1, 3, Qt::AlignTop);
    grid->addWidget(m_rotations, 1, 3);
    grid->addWidget(m_elapsed, 1, 4);
    grid->addWidget(m_screen, 2, 0);

    // Connected before the device lists are filled, because adding the first camera selects it and
    // that signal is what fills the resolutions and the frame rate. The rotations are already in
    // place by now and so raise no inputChanged().
    connectControls();
    applyRecordState(false);
}

void RecorderControlWidget::connectControls()
{
    connect(m_tick, &QTimer::timeout, this, &RecorderControlWidget::updateElapsed);
    connect(m_screen, &QCheckBox::toggled, this, &RecorderControlWidget::screenCastChanged);
    connect(m_rotations, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecorderControlWidget::onRotationChanged);
    connect(m_cameras, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecorderControlWidget::onCameraChanged);
    connect(m_resolutions, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        updateFrameRate(camera());
        emit inputChanged();
    });
    connect(m_microphones, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RecorderControlWidget::inputChanged);
    connect(m_record, &QPushButton::toggled, this, &RecorderControlWidget::onRecordToggled);
}

void RecorderControlWidget::fillCameras(const DeviceCatalogue *catalogue)
{
    const QList<CatalogueCamera *> cameras =
        catalogue ? catalogue->cameras(this) : QList<CatalogueCamera *>();
    QStringList seen;
    for (CatalogueCamera *camera : cameras) {
        // Numbers cameras that share a description: "A", "A", "B" get 0, 1, 0. It has to be set
        // before addItem(), since adding the first camera runs onCameraChanged() at once, which
        // reads it.
        camera->setProperty("cameraIndex", seen.count(camera->description()));
        seen << camera->description();
        m_cameras->addItem(camera->description(), QVariant::fromValue<QObject *>(camera));
    }
    // Without a camera the button stays disabled, even if a screen could be captured.
    m_record->setEnabled(m_cameras->count() > 0);
}

void RecorderControlWidget::fillMicrophones(const DeviceCatalogue *catalogue)
{
    QStringList names;
    const QStringList listed = catalogue ? catalogue->microphones() : QStringList();
    for (const QString &name : listed) {
        // Repeated names are listed once, in the order of their first appearance.
        if (!names.contains(name))
            names << name;
    }
    for (const QString &name : qAsConst(names))
        m_microphones->addItem(name, name);
    // Comes last, so it is the initial choice only when no microphone is listed. Its data is
    // empty, which lets microphone() tell it from a real device whatever the translated text is.
    m_microphones->addItem(tr("Без микрофона"), QString());
}

CatalogueCamera *RecorderControlWidget::camera() const
{
    return qobject_cast<CatalogueCamera *>(m_cameras->currentData().value<QObject *>());
}

// Takes the resolutions of the camera at index; with an index of -1 or no camera the list ends up
// empty and m_cameraIndex keeps its last value.
void RecorderControlWidget::onCameraChanged(int index)
{
    {
        // Clearing and refilling would otherwise emit inputChanged() for sizes in between. The
        // block ends the silence before the single update below.
        const QSignalBlocker blocker(m_resolutions);
        m_resolutions->clear();
        auto *chosen =
            qobject_cast<CatalogueCamera *>(m_cameras->itemData(index).value<QObject *>());
        if (chosen) {
            m_cameraIndex = chosen->property("cameraIndex").toInt();
            QList<QSize> sizes = chosen->resolutions();
            // The catalogue's last size comes first and so becomes the selected one, unless it is
            // too wide: 640x480, 1280x720, 3840x2160 gives 1280x720, then 640x480.
            std::reverse(sizes.begin(), sizes.end());
            for (const QSize &size : qAsConst(sizes)) {
                if (size.width() <= widestResolution) {
                    m_resolutions->addItem(
                        QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), size);
                }
            }
        }
    }
    updateFrameRate(camera());
    emit inputChanged();
}

// Reads resolution(), so the resolution list must be up to date before the call. When the camera
// reports no ranges for that size, the previous rate is kept.
void RecorderControlWidget::updateFrameRate(CatalogueCamera *camera)
{
    if (!camera)
        return;
    const CatalogueCamera::FrameRateRanges ranges = camera->frameRateRanges(resolution());
    if (!ranges.isEmpty())
        m_frameRate = ranges.last().maximumFrameRate;
    // Only the shown text is rounded: 29.97 reads "30" while frameRate() still returns 29.97.
    m_frameRateField->setText(QString::number(m_frameRate, 'f', 0));
}

void RecorderControlWidget::onRotationChanged(int index)
{
    // The running recording's video has the size of its first frames; a quarter turn would
    // give frames it cannot take, so such a turn waits until the recording ends.
    if (isRecording() && (index - m_appliedRotation) % 2 != 0) {
        const QSignalBlocker blocker(m_rotations);
        m_rotations->setCurrentIndex(m_appliedRotation);
        return;
    }
    m_appliedRotation = index;
    emit inputChanged();
}

void RecorderControlWidget::onRecordToggled(bool on)
{
    if (on) {
        StartRecordDialog dialog(
            AfeCameraSettings::recordsFolder(m_settings->property("RecordsPath").toString()), this);
        if (dialog.exec() != QDialog::Accepted) {
            const QSignalBlocker blocker(m_record);
            m_record->setChecked(false);
            return;
        }
        applyRecordState(true);
        emit start(dialog.name());
        return;
    }
    applyRecordState(false);
    emit stop();
}

// Locks the inputs while recording; the rotation list stays usable. Stopping ends the ticking but
// leaves the last time on the label, and the next start counts from zero again.
void RecorderControlWidget::applyRecordState(bool on)
{
    m_record->setText(on ? tr("Stop") : tr("Record"));
    m_cameras->setEnabled(!on);
    m_resolutions->setEnabled(!on);
    m_microphones->setEnabled(!on);
    m_screen->setEnabled(!on);
    if (on) {
        m_elapsedTimer.restart();
        m_tick->start(100);
    } else {
        m_tick->stop();
    }
}

void RecorderControlWidget::stopRecording()
{
    // Unchecking fires toggled(), which restores the controls and emits stop(); when the button is
    // off nothing is emitted.
    if (m_record->isChecked())
        m_record->setChecked(false);
}

void RecorderControlWidget::updateElapsed()
{
    m_elapsed->setText(TextHelper::TimeToText(m_elapsedTimer.elapsed() / 1000.0, true));
}

int RecorderControlWidget::rotation() const
{
    bool ok = false;
    const int value = m_rotations->currentData().toInt(&ok);
    return ok ? value : 0;
}

QString RecorderControlWidget::cameraName() const
{
    return m_cameras->currentText();
}

QSize RecorderControlWidget::resolution() const
{
    return m_resolutions->currentData().toSize();
}

QString RecorderControlWidget::microphone() const
{
    return m_microphones->currentData().toString();
}

bool RecorderControlWidget::isScreenChecked() const
{
    return m_screen->isChecked();
}

bool RecorderControlWidget::isRecording() const
{
    return m_record->isChecked();
}
