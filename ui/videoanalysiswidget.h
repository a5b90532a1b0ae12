#pragma once

#include "baseanalysiswidget.h"
#include "connectionhelper.h"
#include "klist.h"

#include <QList>

#include <opencv2/core.hpp>

class ControlPanel;
class Exporter;
class NeutralFaceWidget;
class NumericTableCSV;
class QPushButton;
class QTimer;
class RenderListWidget;
class ScreenFrameViewer;
class VideoImageProvider;
struct VideoFragment;

// The results tab of one video: the base's rows, charts and face viewer, plus the player,
// the companion screen video with its eye-tracking overlays, the eye-tracking and NPD rows,
// the neutral-face choice, suppressed emotions and the fragment export.
//
// The frames the viewers show, the export and the neutral-frame chooser each read the video
// through a reader of their own, so no two threads ever share one capture.
//
// Threading: GUI thread.
class VideoAnalysisWidget : public BaseAnalysisWidget
{
    Q_OBJECT

public:
    explicit VideoAnalysisWidget(QWidget *parent = nullptr);
    ~VideoAnalysisWidget() override;

    // Opens a video or an image folder; false, before anything else happens, when the frame
    // reader finds no frame in it.
    bool open(const QString &path) override;
    void rebuildGraphs() override;

    ScreenFrameViewer *screenViewer() const { return m_screenViewer; }
    NeutralFaceWidget *neutralFaceWidget() const { return m_neutralFaceWidget; }
    RenderListWidget *renderList() const { return m_renderList; }
    ControlPanel *controlPanel() const { return m_controlPanel; }
    QPushButton *lowAccuracyButton() const { return m_lowAccuracyButton; }
    QTimer *playTimer() const { return m_playTimer; }
    NumericTableCSV *eyeTable() const { return m_eyeTable; }
    NumericTableCSV *npdTable() const { return m_npdTable; }
    int screenFrameCount() const { return m_screenFrameCount; }
    // The visible set when the setting holds no usable choice: every title but the NPD ones.
    static QStringList defaultTitles();
    // A name that can be a folder inside the export folder: no separators, not "." or "..".
    static bool isUsableFragmentName(const QString &name);

signals:
    void requestAddToList(int start, int end);

public slots:
    void onPlay();
    void onPause();
    void onNext();
    void onPrev();
    void seek(int frame);
    void showPanelMenu(const QPoint &pos);
    void addSelectionToList();
    void addWholeVideoToList();
    void configureGraphs();
    void syncScreenViewer(int index);
    void setNeutralFrame(const cv::Mat &frame);
    void showBestNeutralFrames();
    void onFalseSampleSelected(const QString &name, const cv::Mat &sample,
                               const KList<cv::Point2f> &points);
    void onLowAccuracyClicked();
    void onPlumeChanged(double value);
    void exportFragments(const QList<VideoFragment *> &fragments);

protected:
    void analysisEnded() override;

private:
    // The notice offers to complete a table that has fewer rows than the video has frames.
    void updateAccuracyNotice();
    void applyDefaultHeaders();
    void buildSideColumn();
    void connectControls();
    void addCompanionRow(NumericTableCSV *table, const QString &title, const QString &column,
                         int max, const QString &suffix, const QColor &color);
    void addFragmentToList(int start, int end);
    void dropCompanions();
    void openCompanions(const QString &path);
    void showNeutralFace();
    void exportFragment(VideoFragment *fragment, const QString &root, const QString &base,
                        class ExactFrameReader *reader, class QProgressDialog *dialog);

    QPushButton *m_lowAccuracyButton = nullptr;
    NeutralFaceWidget *m_neutralFaceWidget = nullptr;
    VideoImageProvider *m_faceProvider = nullptr;
    VideoImageProvider *m_screenProvider = nullptr;
    ScreenFrameViewer *m_screenViewer = nullptr;
    int m_screenFrameCount = 0;
    NumericTableCSV *m_eyeTable = nullptr;
    NumericTableCSV *m_npdTable = nullptr;
    QTimer *m_playTimer = nullptr;
    ConnectionHelper m_connections;
    ConnectionHelper m_exportConnections;
    // The Plume link of the shown video's eye-tracking table.
    ConnectionHelper m_sourceConnections;
    ControlPanel *m_controlPanel = nullptr;
    RenderListWidget *m_renderList = nullptr;
    Exporter *m_exporter = nullptr;
    QSize m_screenSize;
};
