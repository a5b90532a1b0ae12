#pragma once

#include "tab.h"

#include <QList>
#include <QSet>
#include <QString>

class AfeChart;
class AfeProcessingThread;
class EmotionsPanelWidget;
class FaceDetectionCSV;
class FaceFrameViewer;
class ImageProvider;
class IntervalPieChart;
class ProgressDialog;
class QHBoxLayout;
class QLabel;
class QSplitter;
struct FaceDetection;
struct GraphicData;

namespace QtCharts {
class QChartView;
}

// The results tab of one source: its per-frame results table, the graph rows built from the
// table's columns, the bar and pie charts and the face viewer linked to the time line, the
// "Расчёт" menu and the progress overlay of the shared analysis worker.
//
// Every tab hears every job of the one shared worker, but takes part only in the jobs it
// asked for itself: the analysis of its source, a recalculation, an emotion recalculation.
// A job on another file, or one that another view started on the same file, leaves the tab
// as it is (no overlay, no row, no save), so each results file has one writer at a time.
//
// Threading: GUI thread; the worker reaches the tab through queued connections.
class BaseAnalysisWidget : public Tab
{
    Q_OBJECT

public:
    explicit BaseAnalysisWidget(QWidget *parent = nullptr);
    ~BaseAnalysisWidget() override;

    QList<QMenu *> menus() override;
    // Binds the tab to a source; true when the source path exists.
    virtual bool open(const QString &path);
    // Starts the analysis of the tab's source on the shared worker (starting a stopped
    // worker first); false when the worker cannot open the source.
    bool startAnalysis();
    virtual void rebuildGraphs();

    // Entry i is input entry truncate(i * length / count); count 0 keeps the length.
    static QList<int> resample(const QList<int> &values, int count);
    // Entry i is the value of frame i; frames past the values are gaps up to count. An empty
    // input stays empty.
    static QList<int> placeAtFrames(const QList<int> &values, int count);
    // Gap markers where success is below 0.5; the values truncated toward zero elsewhere.
    static QList<int> maskFailedFrames(const QList<double> &values, const QList<double> &success);

    FaceDetectionCSV *table() const { return m_table; }
    FaceDetectionCSV *previousTable() const { return m_previousTable; }
    EmotionsPanelWidget *panel() const { return m_panel; }
    FaceFrameViewer *faceViewer() const { return m_faceViewer; }
    ProgressDialog *progressDialog() const { return m_progress; }
    QString resultsPath() const { return m_resultsPath; }
    QSet<QString> visibleHeaders() const { return m_visibleHeaders; }
    void setVisibleHeaders(const QSet<QString> &headers) { m_visibleHeaders = headers; }
    AfeChart *barChart() const { return m_barChart; }
    IntervalPieChart *pieChart() const { return m_pieChart; }
    QtCharts::QChartView *pieView() const { return m_pieView; }
    QtCharts::QChartView *barView() const { return m_barView; }

    // The titles of the emotion, AU and head-angle rows, in row order.
    static QStringList baseTitles();

    // The six emotions of a frame and of the frames from..to-1 as the charts show them:
    // read from the table's emotion columns, whatever rows the panel shows, and smoothed
    // as the panel smooths its rows.
    QList<int> emotionsAt(int index);
    QList<QList<int>> emotionsIn(int from, int to);

signals:
    void recalcStarted();

public slots:
    void recalc();
    void recalcAfe();
    void reloadClassifier();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void addGraphic(FaceDetectionCSV *table, const QString &title, const QColor &color,
                    const QString &column, int min, int max, const QString &suffix, double scale);
    // Hands a finished row to the panel; the tab keeps it until the next rebuild.
    void addRow(GraphicData *row);
    // Makes the tab's source the worker's current file and starts a stopped worker.
    void prepareWorker();
    void setFrameProvider(ImageProvider *provider) { m_frameProvider = provider; }
    ImageProvider *frameProvider() const { return m_frameProvider; }
    AfeProcessingThread *worker() const { return m_worker; }
    void setSourceFrames(int frameCount, double fps);
    int frameCount() const { return m_frameCount; }
    double fps() const { return m_fps; }
    // Releases a table once the viewer's overlays no longer read it.
    void releaseTable(FaceDetectionCSV *old);
    // The tab's own job ended, finished or not, and its rows are rebuilt.
    virtual void analysisEnded() { }
    // The bar chart shows the emotions of frame index, as after a click on that frame.
    void showEmotionsOf(int index);

    QHBoxLayout *bottomRow() const { return m_bottomRow; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }
    QSplitter *viewerSplitter() const { return m_viewerSplitter; }
    QSet<QString> m_visibleHeaders;

private:
    void buildLayout();
    QWidget *buildChartColumn();
    void connectWorker();
    void onFileStarted(const QString &name);
    void onFileProgress(const QString &name, int index, int count, bool afe);
    void onFrameProcessed(const FaceDetection &detection);
    void onFileFinished(const QString &name);
    void onRecalcCanceled();
    void onIndexSelected(int index, const QList<int> &values);
    void onIntervalSelected(const QList<QList<int>> &lists);
    // The column's values per frame of the source, a gap where the row has no face.
    QList<int> frameValues(FaceDetectionCSV *table, const QString &column,
                           double scale = 1.0) const;
    const QList<QList<int>> &chartSeries();
    void alignChartLabels();
    // Marks the next job that the worker starts on the tab's source as the tab's own;
    // endsJobUnderWay when asking for it ended the worker's job under way.
    void expectJob(bool endsJobUnderWay);
    void endOwnJob();

    AfeProcessingThread *m_worker = nullptr;
    FaceDetectionCSV *m_table = nullptr;
    FaceDetectionCSV *m_previousTable = nullptr;
    int m_frameCount = 0;
    double m_fps = 0;
    EmotionsPanelWidget *m_panel = nullptr;
    QHBoxLayout *m_bottomRow = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    FaceFrameViewer *m_faceViewer = nullptr;
    QSplitter *m_viewerSplitter = nullptr;
    QLabel *m_frameLabel = nullptr;
    QString m_resultsPath;
    ImageProvider *m_frameProvider = nullptr;
    ProgressDialog *m_progress = nullptr;
    AfeChart *m_barChart = nullptr;
    IntervalPieChart *m_pieChart = nullptr;
    QtCharts::QChartView *m_barView = nullptr;
    QtCharts::QChartView *m_pieView = nullptr;
    QList<GraphicData *> m_rows;
    QWidget *m_chartLabels = nullptr;
    // The six emotion columns per frame, built with the rows, and their smoothed copies.
    QList<QList<int>> m_emotionSeries;
    QList<QList<int>> m_smoothedSeries;
    int m_smoothedWith = 0;
    // The tab asked the worker for a job on its source that has not started yet.
    bool m_jobExpected = false;
    // The tab's own job is under way: its start was heard, its end not yet. Cleared by a
    // cancel or a reopen, so late records of an ended job are dropped.
    bool m_ownJob = false;
    // What the tab put into its job under way: records written to its table, or the table
    // it handed in for an emotion recalculation. Only such a table is saved at the job's
    // end; a table that replaced it meanwhile was not part of the job.
    bool m_jobFilledTable = false;
    FaceDetectionCSV *m_handedTable = nullptr;
};
