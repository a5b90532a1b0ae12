/*
 * Draws a results table's overlays over the video and turns context-menu choices into signals.
 * setFaceData builds the two overlays and ties their visibility to the settings; replaceTable
 * later moves them to another table. A fetch on the thread pool may be reading overlays and table,
 * so swapping or deleting them goes through the base class's idle queue. The menu's handlers use
 * the position requested when an entry is chosen, not when the menu opened.
 */
#include "faceframeviewer.h"

#include "afeprocessingthread.h"
#include "faceboxrenderer.h"
#include "facepointsrenderer.h"
#include "imageprovider.h"
#include "mediahelper.h"
#include "numerictablecsv.h"
#include "sorvexsettings.h"

#include <QCoreApplication>
#include <QMenu>

FaceFrameViewer::FaceFrameViewer(QWidget *parent) : FrameViewer(parent)
{
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<KList<cv::Point2f>>("KList<cv::Point2f>");
    // Row r of a results table is frame r, as in the graph rows: a partial table's overlays
    // are not stretched over the video.
    setRowsAreFrames(true);
}

void FaceFrameViewer::setFaceData(NumericTableCSV *table)
{
    // A second call replaces the overlays of the first; the old ones go once no fetch reads
    // them.
    if (m_faceBoxRenderer) {
        // Disabling comes before deletion: a later fetch copies the enabled set, which must not
        // hold a deleted overlay. A fetch already running has its own copy, hence deleteWhenIdle.
        setRendererEnabled(m_faceBoxRenderer, false);
        setRendererEnabled(m_facePointsRenderer, false);
        deleteWhenIdle(m_faceBoxRenderer);
        deleteWhenIdle(m_facePointsRenderer);
    }
    m_table = table;
    m_faceBoxRenderer = new FaceBoxRenderer(table, this);
    m_facePointsRenderer = new FacePointsRenderer(table, this);
    SorvexSettings *settings = SorvexSettings::instance();
    FacePointsRenderer *points = m_facePointsRenderer;
    FaceBoxRenderer *box = m_faceBoxRenderer;
    // The overlay is the context object, so deleting it ends the connection. The lambda holds its
    // own pointer because a later call redirects the member.
    connect(settings, &SorvexSettings::changedShowFacePoints, points,
            [this, points](bool on) { setRendererEnabled(points, on); });
    connect(settings, &SorvexSettings::changedShowFaceBox, box,
            [this, box](bool on) { setRendererEnabled(box, on); });
    if (settings->getShowFacePoints())
        enableRenderer(points);
    if (settings->getShowFaceBox())
        enableRenderer(box);
    // Connected once over all calls; a second connection would open the menu twice for one
    // request.
    if (!m_menuConnection)
        m_menuConnection =
            connect(this, &FrameViewer::contextRequested, this, &FaceFrameViewer::showMenu);
}

void FaceFrameViewer::replaceTable(NumericTableCSV *old, NumericTableCSV *replacement)
{
    runWhenIdle([this, old, replacement] {
        for (AnalyticsRenderer *renderer :
             { static_cast<AnalyticsRenderer *>(m_faceBoxRenderer),
               static_cast<AnalyticsRenderer *>(m_facePointsRenderer) }) {
            // Null before setFaceData; an overlay that draws from some other table is left alone.
            if (renderer && renderer->table() == old)
                renderer->setTable(replacement);
        }
        if (m_table == old)
            m_table = replacement;
    });
}

void FaceFrameViewer::showMenu(const QPoint &pos)
{
    QMenu menu;
    QAction *neutral = menu.addAction(MediaHelper::icon(QStringLiteral(":/icons/edit.svg")),
                                      tr("Задать как нейтральное выражение лица"));
    QAction *best = menu.addAction(MediaHelper::icon(QStringLiteral(":/icons/check_circle.svg")),
                                   tr("Показать лучшие кадры"));
    QMenu *suppress = menu.addMenu(tr("Задавить эмоцию"));
    const QStringList keys = AfeProcessingThread::emotionNames();
    for (const QString &key : keys) {
        QAction *action =
            suppress->addAction(QCoreApplication::translate("Emotion", key.toUtf8().constData()));
        connect(action, &QAction::triggered, this, [this, key] { captureFalseSample(key); });
    }
    connect(neutral, &QAction::triggered, this,
            [this] { emit neutralFaceSelected(frameAt(requestedPosition())); });
    connect(best, &QAction::triggered, this, &FaceFrameViewer::requestBest);
    // The position is in the inner view's coordinates. That view fills this widget without
    // margins, so mapping from here gives the same point.
    menu.exec(mapToGlobal(pos));
}

void FaceFrameViewer::captureFalseSample(const QString &key)
{
    KList<cv::Point2f> points;
    // The row the shown frame draws; a frame past the table's rows has none, as without a
    // table.
    const int row = m_table
        ? rowToDraw(requestedPosition(), frameCountOfProvider(), m_table->count(), rowsAreFrames())
        : -1;
    // With 100 rows, frame 99 reads row 99 and frame 100 gives -1: the signal still goes out, with
    // an empty point list.
    if (row >= 0) {
        for (int i = 0; i < 70; ++i) {
            const float x = float(m_table->doubleValueAt(QStringLiteral("x%1").arg(i), row));
            const float y = float(m_table->doubleValueAt(QStringLiteral("y%1").arg(i), row));
            points.append(cv::Point2f(x, y));
        }
    }
    emit falseSampleSelected(key, frameAt(requestedPosition()), points);
}

FaceFrameViewer::~FaceFrameViewer()
{
    // Called here and not only in the base destructor: a deferred replaceTable reads this class's
    // members, which no longer exist by then.
    finishFetch();
}
