#pragma once

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QWidget>

class AbstractSettings;
class CatalogueCamera;
class DeviceCatalogue;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The strip above the camera view: camera, resolution, microphone and rotation, the
// camera's frame rate, screen capture on or off, the records folder, and the record button
// with the elapsed time. It only emits signals; the camera tab builds inputs and
// recordings from its state. While recording, the rotation list takes only turns that keep
// the picture's size (a half turn); the others show the current rotation again.
//
// Threading: GUI thread.
class RecorderControlWidget : public QWidget
{
    Q_OBJECT

public:
    // The devices of the catalogue LiveOptions chooses.
    explicit RecorderControlWidget(AbstractSettings *cameraSettings, QWidget *parent = nullptr);
    // The devices of catalogue (not owned; only read while constructing).
    RecorderControlWidget(AbstractSettings *cameraSettings, const DeviceCatalogue *catalogue,
                          QWidget *parent = nullptr);

    int rotation() const;
    double frameRate() const { return m_frameRate; }
    int cameraIndex() const { return m_cameraIndex; }
    QString cameraName() const;
    // The chosen camera, null when there is none.
    CatalogueCamera *camera() const;
    QSize resolution() const;
    // Empty for no microphone.
    QString microphone() const;
    bool isScreenChecked() const;
    bool isRecording() const;

    QComboBox *cameraList() const { return m_cameras; }
    QComboBox *resolutionList() const { return m_resolutions; }
    QComboBox *microphoneList() const { return m_microphones; }
    QComboBox *rotationList() const { return m_rotations; }
    QCheckBox *screenCheckBox() const { return m_screen; }
    QPushButton *recordButton() const { return m_record; }
    QLineEdit *frameRateField() const { return m_frameRateField; }
    QLabel *elapsedLabel() const { return m_elapsed; }

public slots:
    // Switches the record button off as if the user had, when it is on.
    void stopRecording();

signals:
    void start(QString filename);
    void stop();
    void inputChanged();
    void screenCastChanged();

private:
    void build(AbstractSettings *settings);
    void connectControls();
    void fillCameras(const DeviceCatalogue *catalogue);
    void fillMicrophones(const DeviceCatalogue *catalogue);
    void onCameraChanged(int index);
    void updateFrameRate(CatalogueCamera *camera);
    void onRotationChanged(int index);
    void onRecordToggled(bool on);
    void applyRecordState(bool on);
    void updateElapsed();

    AbstractSettings *m_settings = nullptr;
    QComboBox *m_cameras = nullptr;
    QComboBox *m_resolutions = nullptr;
    QComboBox *m_microphones = nullptr;
    QComboBox *m_rotations = nullptr;
    QCheckBox *m_screen = nullptr;
    QPushButton *m_record = nullptr;
    QLineEdit *m_frameRateField = nullptr;
    QLabel *m_elapsed = nullptr;
    double m_frameRate = 0.0;
    int m_cameraIndex = 0;
    // The rotation list's index the camera was last opened with.
    int m_appliedRotation = 0;
    QTimer *m_tick = nullptr;
    QElapsedTimer m_elapsedTimer;
};
