#pragma once

#include "connectionhelper.h"
#include "facedetection.h"
#include "tab.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>

#include <opencv2/core.hpp>

class AfeProcessingThread;
class FaceDetectionCSV;
class KScrollViewer;
class QPushButton;
class QVBoxLayout;
class SourceItemWidget;
class VideoAnalysisWidget;

// The project tab: the videos of a project folder (subfolders included, the second videos of
// recordings left out), each with its processing state; the clicked video in an embedded
// analysis view; the import into the project's layout (one subfolder per video); and the
// batch, which takes every video without a results table through two passes on the shared
// worker: the analysis, then, calibrated on the video's neutral face (the stored one or the
// best neutral frame), the recomputation of the emotion columns. Between the passes the
// neutral face is identified against the person database into the video's ".id" file.
//
// The worker is shared with the analysis views, so the tab follows only the passes it started
// itself, and only for their file.
//
// Threading: GUI thread; the workers report through queued connections.
class BatchProcessingWidget : public Tab
{
    Q_OBJECT

public:
    BatchProcessingWidget(AfeProcessingThread *worker, const QString &projectPath,
                          QWidget *mainWindow);
    ~BatchProcessingWidget() override;

    QList<QMenu *> menus() override;

    QString projectPath() const { return m_projectPath; }
    QStringList allVideos() const { return m_allVideos; }
    QStringList queue() const { return m_queue; }
    QString currentVideo() const { return m_currentVideo; }
    QPushButton *startButton() const { return m_start; }
    SourceItemWidget *item(const QString &path) const { return m_items.value(path); }
    VideoAnalysisWidget *detailView() const { return m_detail; }
    // True from the start of a pass the tab asked for until the batch has nothing left.
    bool isBusy() const { return !m_ownRun.isEmpty(); }

    // The videos of a project folder in scan order, without the "_1" videos.
    static QStringList scanVideos(const QString &projectPath);
    // Where an imported file goes: project/base/base.suffix.
    static QString importTarget(const QString &projectPath, const QString &file);

signals:
    void closed();
    // The batch (or a single recalculation) has nothing left; the main window is enabled.
    void batchFinished();

public slots:
    void importVideos();
    void startBatch();
    void showVideo(const QString &path);
    void recalculate(const QString &path);
    void removeVideo(const QString &path);
    // Merges the tables of the project's videos, in the listing order, into "overall.csv",
    // unless it exists; written only when some table has rows.
    void mergeTables();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Identification
    {
        QString video;
        cv::Mat face;
        QList<QPoint> points;
    };

    void buildLayout();
    void connectWorker();
    void rebuildVideoList();
    void addVideo(const QString &path);
    void addOrRefreshItem(const QString &path);
    void takeNextFromQueue();
    void updateStartButton();
    void dropDetailView();
    void openItemMenu(const QString &path);
    void ensureWorkerRunning();
    // Starts the first pass of path; false (with the item told why) when it cannot be opened.
    bool startPass(const QString &path);
    void startNextQueued();
    void endBatch();
    void markFailed(const QString &path);
    void rebuildAllItems();
    QString startFolder() const;

    void onFileStarted(const QString &name);
    void onFileProgress(const QString &name, int index, int count, bool afe);
    void onFrameProcessed(const FaceDetection &detection);
    void onFileFinished(const QString &name);
    void finishFirstPass(const QString &name);
    void identifyNeutralFace(const QString &name);
    void submitNextIdentification();
    void writeIdentity(int faceId);

    AfeProcessingThread *m_worker = nullptr;
    QWidget *m_mainWindow = nullptr;
    QString m_projectPath;
    QPushButton *m_start = nullptr;
    KScrollViewer *m_list = nullptr;
    QVBoxLayout *m_detailArea = nullptr;
    VideoAnalysisWidget *m_detail = nullptr;
    QMap<QString, SourceItemWidget *> m_items;
    SourceItemWidget *m_selected = nullptr;
    QStringList m_allVideos;
    QStringList m_queue;
    QString m_currentVideo;
    FaceDetectionCSV *m_table = nullptr;
    QString m_firstPassMarker;
    // The file of the pass the tab asked for; empty while the tab runs nothing.
    QString m_ownRun;
    // Whether the running pass belongs to the batch (it goes on to the next queued video)
    // rather than to a single recalculation.
    bool m_batchRunning = false;
    // Whether the running pass analyses frames into a table without rows: neither a new pass
    // over an analysed video nor the emotion recalculation.
    bool m_firstAnalysis = false;
    QSet<QString> m_failed;
    // One face at a time goes to the identification worker, so each answer belongs to the
    // first of these.
    QList<Identification> m_identifications;
    ConnectionHelper m_identificationConnections;
};
