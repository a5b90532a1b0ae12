#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSet>

#include <opencv2/core.hpp>

#include <functional>

class AnalyticsRenderer;
class ImageHolder;
class ImageHolderViewer;
class ImageProvider;
class NumericTableCSV;

// Shows one frame of a source, chosen by position, with analysis overlays drawn on it. The
// frame is fetched from the image provider on Qt's global thread pool, one fetch at a time;
// positions asked for during a fetch collapse into one follow-up fetch of the newest, so
// scrubbing never queues a backlog.
//
// Threading: GUI thread, except the fetch. A fetch works on a copy of the enabled renderer
// set taken when it starts. Changes to the renderers' tables and lengths made while it runs
// are deferred to its end (runWhenIdle), so they take effect at the next fetch and never in
// the middle of one, and the GUI thread never waits for a decode.
class FrameViewer : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT

public:
    explicit FrameViewer(QWidget *parent = nullptr);
    // Waits for a running fetch: it reads the provider and the renderers.
    ~FrameViewer() override;

    void requestFrame(int position);
    void setRendererEnabled(AnalyticsRenderer *renderer, bool enabled);
    void setResultsTable(NumericTableCSV *table);
    void setImageProvider(ImageProvider *provider);
    ImageProvider *imageProvider() const { return m_provider; }
    cv::Mat frameAt(int index);

    int requestedPosition() const { return m_requestedPosition; }
    bool isFetching() const { return m_watcher->isRunning(); }
    QSet<AnalyticsRenderer *> renderers() const { return m_renderers; }
    QImage shownImage() const;
    // Runs action now when no fetch runs, else right after the running fetch.
    void runWhenIdle(const std::function<void()> &action);
    // Deletes object once no fetch can read it any more.
    void deleteWhenIdle(QObject *object);
    // The table row of a frame: in proportion to the provider's frame count, and never
    // past the table's last row.
    static int rowOfFrame(int position, int frameCount, int rows);
    // The row a frame draws, -1 for none: with rowsAreFrames row p is frame p and a frame
    // past the rows has none; otherwise rowOfFrame.
    static int rowToDraw(int position, int frameCount, int rows, bool rowsAreFrames);

signals:
    void contextRequested(QPoint pos);
    void positionChanged(int pos);

protected:
    int frameCountOfProvider() const;
    // Waits for a running fetch and applies what it deferred. Subclasses call it first in
    // their destructors, while the state the deferred changes touch still exists.
    void finishFetch();
    // Adds an overlay without redrawing.
    void enableRenderer(AnalyticsRenderer *renderer) { m_renderers.insert(renderer); }
    // The overlays' tables hold one row per frame from frame 0 (a results table), rather
    // than samples spread over the video's time.
    void setRowsAreFrames(bool on) { m_rowsAreFrames = on; }
    bool rowsAreFrames() const { return m_rowsAreFrames; }

private:
    void startFetch(int position);
    void onFetchFinished();
    void runDeferred();
    static QImage fetch(ImageProvider *provider, const QList<AnalyticsRenderer *> &renderers,
                        int position, bool rowsAreFrames);

    ImageHolder *m_imageHolder = nullptr;
    ImageHolderViewer *m_imageView = nullptr;
    ImageProvider *m_provider = nullptr;
    QSet<AnalyticsRenderer *> m_renderers;
    int m_requestedPosition = 0;
    int m_fetchingPosition = 0;
    bool m_rowsAreFrames = false;
    QFutureWatcher<QImage> *m_watcher = nullptr;
    QList<std::function<void()>> m_deferred;
};
