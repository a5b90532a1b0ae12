#pragma once

#include "connectionhelper.h"
#include "facedetection.h"
#include "faceitemeditwidget.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <opencv2/core.hpp>

class AfeProcessingThread;
class FaceIdentifierThread;
class FaceItemWidget;
class IdentificationSettings;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The camera tab's panel for the person database: identification settings, the face last
// submitted with the recognised name, one row per person with the current match, and the
// person editor that captures faces from the live camera. Every change is written into the
// person folders and makes the identification worker rebuild its database.
//
// Threading: GUI thread; the workers' signals arrive queued.
class IdentificationDatabaseWidget : public QWidget
{
    Q_OBJECT

public:
    IdentificationDatabaseWidget(FaceIdentifierThread *identifier, AfeProcessingThread *worker,
                                 QWidget *parent = nullptr);
    ~IdentificationDatabaseWidget() override;

    QList<FaceItemWidget *> rows() const { return m_rows; }
    FaceItemEditWidget *editor() const { return m_editor; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *problemLabel() const { return m_problem; }
    QLabel *previewLabel() const { return m_preview; }
    QPushButton *newUserButton() const { return m_newUser; }
    bool isGrabRequested() const { return m_grabRequest; }

    // The folder of a person: the database path followed by the braced GUID.
    QString personFolder(const QUuid &guid) const;

signals:
    void grabFrame();
    void newUser(int id);
    void newUserByName(QString name);

public slots:
    void frameGrabbed(cv::Mat image, int goodFlag);
    void processFace(cv::Mat faceImage, QList<QPoint> points, int good_flag);
    void refillUsersStarted();
    void refillUsers();
    void clearUsers();
    void destroyUserEditor();
    void createNewOrEditUser(QUuid guid, bool isEdit = false, QString userName = QString(),
                             QList<QImage> imgList = QList<QImage>());
    void newUserFound(int bestId);
    void onFrameProcessed(const FaceDetection &detection);
    void onFaceIdentified(QMap<int, int> probabilities, bool valid);
    void onWinnerIdentified(int bestId);
    void saveUser(QUuid guid, QString name, QList<QImage> images, bool isEdit);
    void deleteUser(int id);

private:
    void buildUi();
    void connectWorkers();
    void applyThreshold();
    void openNewUserEditor();
    void offerToEditor(const FaceDetection &detection, bool anglesOk);
    // Writes the person into a hidden staging folder and swaps it in; false (after a
    // warning) when anything could not be written, with the stored person untouched.
    bool writePerson(const QUuid &guid, const QString &name, const QList<QImage> &images);
    bool writeImages(const QString &folder, const QList<QImage> &images);
    bool swapIn(const QString &staging, const QUuid &guid);

    FaceIdentifierThread *m_identifier = nullptr;
    AfeProcessingThread *m_worker = nullptr;
    IdentificationSettings *m_settings = nullptr;
    QList<FaceItemWidget *> m_rows;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPointer<FaceItemEditWidget> m_editor;
    QLabel *m_preview = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_problem = nullptr;
    QPushButton *m_newUser = nullptr;
    ConnectionHelper m_editorConnections;
    ConnectionHelper m_rowConnections;
    int m_lastWinner = -1;
    bool m_grabRequest = false;
};
