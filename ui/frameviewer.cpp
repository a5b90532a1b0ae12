#include "frameviewer.h"

#include "analyticsrenderer.h"
#include "imageconversions.h"
#include "imageholder.h"
#include "imageholderviewer.h"
#include "imageprovider.h"
#include "numerictablecsv.h"

#include <QDebug>
#include <QGridLayout>
#include <QtConcurrent>

FrameViewer::FrameViewer(QWidget *parent) : QOpenGLWidget(parent)
{
    m_imageHolder = new ImageHolder(this);
    m_imageView = new ImageHolderViewer(m_imageHolder, this);
    m_imageView->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_imageView, 0, 0);
    m_watcher = new QFutureWatcher<QImage>(this);
    connect(m_watcher, &QFutureWatcher<QImage>::finished, this, &FrameViewer::onFetchFinished);
    connect(m_imageView, &QWidget::customContextMenuRequested, this,
            &FrameViewer::contextRequested);
}

FrameViewer::~FrameViewer()
{
    finishFetch();
}

void FrameViewer::finishFetch()
{
    m_watcher->waitForFinished();
    runDeferred();
}

void FrameViewer::runDeferred()
{
    const QList<std::function<void()>> deferred = m_deferred;
    m_deferred.clear();
    for (const std::function<void()> &action : deferred)
        action();
}

void FrameViewer::requestFrame(int position)
{
    if (!m_provider) {
        qDebug() << "ImageProvider wasn't set!";
        return;
    }
    m_requestedPosition = position;
    if (m_watcher->isRunning())
        return;
    startFetch(position);
}

void FrameViewer::startFetch(int position)
{
    const QList<AnalyticsRenderer *> renderers = m_renderers.values();
    m_fetchingPosition = position;
    m_watcher->setFuture(
        QtConcurrent::run(&FrameViewer::fetch, m_provider, renderers, position, m_rowsAreFrames));
    emit positionChanged(position);
}

int FrameViewer::rowOfFrame(int position, int frameCount, int rows)
{
    if (rows <= 0 || position <= 0)
        return 0;
    qint64 row = position;
    // The ceiling in integers: position / frameCount * rows in floating point lands on the
    // next row for some frames (7 of 100 frames over 100 rows gives 8).
    if (frameCount > 0)
        row = (qint64(position) * rows + frameCount - 1) / frameCount;
    return row > rows - 1 ? rows - 1 : int(row);
}

int FrameViewer::rowToDraw(int position, int frameCount, int rows, bool rowsAreFrames)
{
    if (!rowsAreFrames)
        return rows > 0 ? rowOfFrame(position, frameCount, rows) : -1;
    return position >= 0 && position < rows ? position : -1;
}

QImage FrameViewer::fetch(ImageProvider *provider, const QList<AnalyticsRenderer *> &renderers,
                          int position, bool rowsAreFrames)
{
    const cv::Mat frame = provider->frame(position);
    const QImage view = cvMatToQImage(frame, false);
    if (view.isNull())
        return view;
    // The view shares the frame's pixels, which go with this function: the image drawn on
    // and handed back is always a copy.
    QImage image = view.format() == QImage::Format_RGB32
        ? view.copy()
        : view.convertToFormat(QImage::Format_RGB32);
    const int frames = provider->frameCount();
    for (AnalyticsRenderer *renderer : renderers) {
        const int rows = renderer->table() ? renderer->table()->count() : 0;
        const int row = rowToDraw(position, frames, rows, rowsAreFrames);
        if (row >= 0)
            renderer->render(&image, row);
    }
    return image;
}

void FrameViewer::onFetchFinished()
{
    m_imageHolder->setImage(m_watcher->result());
    runDeferred();
    // Compared with the position this fetch asked for, not the provider's last index: a
    // provider without a source never moves that index (which would fetch again without
    // end), and a frame read on the GUI thread meanwhile moves it past a follow-up.
    if (m_provider && m_requestedPosition != m_fetchingPosition)
        requestFrame(m_requestedPosition);
}

void FrameViewer::runWhenIdle(const std::function<void()> &action)
{
    if (m_watcher->isRunning())
        m_deferred << action;
    else
        action();
}

void FrameViewer::deleteWhenIdle(QObject *object)
{
    if (object)
        runWhenIdle([object] { delete object; });
}

void FrameViewer::setRendererEnabled(AnalyticsRenderer *renderer, bool enabled)
{
    if (!renderer)
        return;
    if (enabled)
        m_renderers.insert(renderer);
    else
        m_renderers.remove(renderer);
    requestFrame(m_requestedPosition);
}

void FrameViewer::setResultsTable(NumericTableCSV *table)
{
    const QList<AnalyticsRenderer *> renderers = m_renderers.values();
    runWhenIdle([renderers, table] {
        for (AnalyticsRenderer *renderer : renderers)
            renderer->setTable(table);
    });
}

void FrameViewer::setImageProvider(ImageProvider *provider)
{
    if (provider == m_provider)
        return;
    // The running fetch reads the provider that is about to go.
    m_watcher->waitForFinished();
    delete m_provider;
    m_provider = provider;
}

cv::Mat FrameViewer::frameAt(int index)
{
    if (!m_provider)
        return cv::Mat();
    return m_provider->frame(index);
}

QImage FrameViewer::shownImage() const
{
    return m_imageHolder->image();
}

int FrameViewer::frameCountOfProvider() const
{
    return m_provider ? m_provider->frameCount() : 0;
}
