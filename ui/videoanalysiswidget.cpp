/*
 * Runs the results tab of one video. open() sets up the face provider and the base, then looks
 * beside the video for companion tables and a screen recording, and rebuildGraphs() turns the
 * tables into rows on the panel. Playback, stepping and the buttons meet in seek(), which moves
 * the face viewer, screen viewer, panel and bar chart together by scaling one frame number onto
 * each of their lengths. Changes to the neutral face or false samples go to the shared worker,
 * which has to be prepared first. Queued fragments are exported one after another on the GUI
 * thread, with events processed between steps.
 */
#include "videoanalysiswidget.h"

#include "afeprocessingthread.h"
#include "apphelper.h"
#include "bestneutralframesdialog.h"
#include "controlpanel.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "exactframereader.h"
#include "exporter.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "graphicdata.h"
#include "graphicsconfigurationwidget.h"
#include "imageconversions.h"
#include "mediahelper.h"
#include "neutralfacewidget.h"
#include "neutralframesearch.h"
#include "numerictablecsv.h"
#include "renderlistwidget.h"
#include "screenframeviewer.h"
#include "sorvexsettings.h"
#include "videofragment.h"
#include "videoimageprovider.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Whether the frame reader opens path and finds its first frame there.
bool givesAFrame(const QString &path)
{
    ExactFrameReader reader(path);
    cv::Mat frame;
    // The order matters: the read is tried only on a reader that opened. The frame itself is
    // thrown away, since only success counts.
    return reader.isOpened() && reader.read(0, frame);
}

// Lets the progress dialog repaint and the queued progress arrive.
void processPending()
{
    // Runs for at most 100 ms, or until nothing is pending. AllEvents includes user input, so
    // other slots of this widget can run inside this call; callers have to recheck state they rely
    // on afterwards.
    QEventLoop loop;
    loop.processEvents(QEventLoop::AllEvents, 100);
}

// index * to / from, rounded down and up, in integers: the same sums in floating point miss
// exact frames (29 of 100 frames gives 28).
int scaledDown(int index, int from, int to)
{
    // The product is taken in 64 bits because index * to can exceed an int. An index below from
    // stays below to: frame 99 of 100 mapped onto 30 positions is 2970 / 100 = 29, the last one.
    return from > 0 ? int(qint64(index) * to / from) : 0;
}

// Counterpart of scaledDown for going from a panel position to a screen frame. Position 1 of 3
// mapped onto 100 frames is (100 + 2) / 3 = 34, where rounding down would give 33.
int scaledUp(int index, int from, int to)
{
    if (from <= 0)
        return 0;
    const qint64 product = qint64(index) * to;
    // Integer division cuts toward zero, which is already rounding up for a zero or negative
    // product, so from - 1 is added to positive products only.
    return int(product > 0 ? (product + from - 1) / from : product / from);
}

} // namespace

VideoAnalysisWidget::VideoAnalysisWidget(QWidget *parent) : BaseAnalysisWidget(parent)
{
    applyDefaultHeaders();
    connect(panel(), &QWidget::customContextMenuRequested, this,
            &VideoAnalysisWidget::showPanelMenu);
    buildSideColumn();
    // Two providers, because the face video and the screen video are separate sources with their
    // own frame counts. The base and the face viewer share the first one.
    m_faceProvider = new VideoImageProvider(this);
    m_screenProvider = new VideoImageProvider(this);
    setFrameProvider(m_faceProvider);
    faceViewer()->setImageProvider(m_faceProvider);
    m_screenViewer = new ScreenFrameViewer(this);
    m_screenViewer->setImageProvider(m_screenProvider);
    // Stays hidden until openCompanions() finds a screen video beside the opened one.
    m_screenViewer->hide();
    viewerSplitter()->addWidget(m_screenViewer);

    m_lowAccuracyButton = new QPushButton(this);
    // Flat and without text, the button shows nothing until updateAccuracyNotice() gives it a
    // label.
    m_lowAccuracyButton->setFlat(true);
    m_lowAccuracyButton->setStyleSheet(QStringLiteral("QPushButton { color:red }"));
    m_controlPanel = new ControlPanel(this);
    bottomRow()->insertWidget(0, m_controlPanel);
    bottomRow()->addWidget(m_lowAccuracyButton);
    m_exporter = new Exporter(this);
    m_playTimer = new QTimer(this);
    // Comes last, as it links the timer, control panel, viewers and render list created above.
    connectControls();
}

VideoAnalysisWidget::~VideoAnalysisWidget()
{
    // Links go first, so that no signal reaches a slot of this tab while its parts are being taken
    // down.
    m_connections.clear();
    m_exportConnections.clear();
    m_sourceConnections.clear();
    m_playTimer->stop();
    // The screen viewer's fetch may read the eye-tracking table.
    delete m_screenViewer;
    m_screenViewer = nullptr;
    // The tables are created without a Qt parent, so they are deleted by hand. Either may be null,
    // which delete accepts.
    delete m_eyeTable;
    delete m_npdTable;
}

QStringList VideoAnalysisWidget::defaultTitles()
{
    return baseTitles() + GraphicsConfigurationWidget::eyeTrackingTitles();
}

void VideoAnalysisWidget::applyDefaultHeaders()
{
    SorvexSettings *settings = SorvexSettings::instance();
    // The NPD titles count as known although they are not defaults, so a stored choice of NPD rows
    // alone is kept.
    const QStringList known = defaultTitles() + GraphicsConfigurationWidget::npdTitles();
    const QString stored = settings->getVisibleHeaders();
    // The empty text is the user's choice of no rows at all.
    bool usable = stored != QStringLiteral("empty");
    if (usable && !stored.isEmpty()) {
        // The base read the stored titles in the current language; titles that still match
        // no row (of a language without a catalogue) leave the defaults to apply.
        usable = false;
        for (const QString &title : qAsConst(m_visibleHeaders))
            usable = usable || known.contains(title);
    }
    // The marker word "empty" also ends here, so it is replaced by the defaults. One recognised
    // title is enough to keep a stored choice.
    if (!usable) {
        const QStringList defaults = defaultTitles();
        QString text;
        for (const QString &title : defaults)
            text += title + QLatin1Char(';');
        settings->setVisibleHeaders(text);
        // The base has already filled this set from the old setting, so writing the setting alone
        // would leave this tab with the old titles.
        m_visibleHeaders = QSet<QString>(defaults.begin(), defaults.end());
    }
}

void VideoAnalysisWidget::buildSideColumn()
{
    auto *side = new QWidget(this);
    auto *box = new QVBoxLayout(side);
    box->setContentsMargins(0, 0, 0, 0);
    m_neutralFaceWidget = new NeutralFaceWidget(side);
    m_renderList = new RenderListWidget(side);
    m_renderList->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_neutralFaceWidget);
    box->addWidget(m_renderList);
    mainSplitter()->addWidget(side);
}

void VideoAnalysisWidget::connectControls()
{
    // The timer does not step by itself: it fires the control panel's next signal, so playing and
    // the next button both go through onNext(). requestAddToList comes back to this object, where
    // addFragmentToList() turns the menu's choice into a fragment.
    m_connections << connect(m_playTimer, &QTimer::timeout, m_controlPanel, &ControlPanel::next)
                  << connect(m_lowAccuracyButton, &QPushButton::clicked, this,
                             &VideoAnalysisWidget::onLowAccuracyClicked)
                  << connect(m_controlPanel, &ControlPanel::next, this,
                             &VideoAnalysisWidget::onNext, Qt::DirectConnection)
                  << connect(m_controlPanel, &ControlPanel::prev, this,
                             &VideoAnalysisWidget::onPrev, Qt::DirectConnection)
                  << connect(m_controlPanel, &ControlPanel::play, this,
                             &VideoAnalysisWidget::onPlay, Qt::DirectConnection)
                  << connect(m_controlPanel, &ControlPanel::pause, this,
                             &VideoAnalysisWidget::onPause, Qt::DirectConnection)
                  << connect(m_controlPanel, &ControlPanel::startSelection, panel(),
                             &EmotionsPanelWidget::setIntervalStartToSelected, Qt::DirectConnection)
                  << connect(m_controlPanel, &ControlPanel::endSelection, panel(),
                             &EmotionsPanelWidget::setIntervalEndToSelected, Qt::DirectConnection)
                  << connect(faceViewer(), &FaceFrameViewer::neutralFaceSelected, this,
                             &VideoAnalysisWidget::setNeutralFrame)
                  << connect(faceViewer(), &FaceFrameViewer::requestBest, this,
                             &VideoAnalysisWidget::showBestNeutralFrames)
                  << connect(faceViewer(), &FaceFrameViewer::falseSampleSelected, this,
                             &VideoAnalysisWidget::onFalseSampleSelected)
                  << connect(this, &VideoAnalysisWidget::requestAddToList, this,
                             &VideoAnalysisWidget::addFragmentToList)
                  << connect(panel(), &EmotionsPanelWidget::selectedIndexChanged, this,
                             &VideoAnalysisWidget::syncScreenViewer)
                  << connect(m_renderList, &RenderListWidget::requestExportFragments, this,
                             &VideoAnalysisWidget::exportFragments);
}

bool VideoAnalysisWidget::open(const QString &path)
{
    // A running timer would otherwise keep stepping while the source changes beneath it.
    m_playTimer->stop();
    // Refused before the base's opening reaches the shared worker, which would end the job
    // of another tab: a text file named .mp4 or a folder without images shows nothing.
    if (!givesAFrame(path))
        return false;
    m_faceProvider->setSource(path, QFileInfo(path).fileName());
    const int frames = m_faceProvider->frameCount();
    // Frame count and rate are handed over before the base opens the path. The count may be 0
    // here, when the header gives none; rebuildGraphs() then fills it in from the table.
    setSourceFrames(frames, m_faceProvider->fps());
    panel()->setFrameCount(frames);
    if (!BaseAnalysisWidget::open(path))
        return false;
    showNeutralFace();
    updateAccuracyNotice();
    // The order is fixed: the old companions leave before the new ones load, and both precede
    // rebuildGraphs(), which adds rows for whichever tables are present.
    dropCompanions();
    openCompanions(path);
    panel()->setTimelineMode(true, fps());
    rebuildGraphs();
    faceViewer()->requestFrame(0);
    return true;
}

void VideoAnalysisWidget::updateAccuracyNotice()
{
    const int rows = table() ? table()->count() : 0;
    // 80 rows for 100 frames bring up the notice. An empty table does not, nor does a video whose
    // frame count is 0, as no row count is below that.
    const bool partial = rows >= 1 && rows < m_faceProvider->frameCount();
    m_lowAccuracyButton->setText(partial ? tr("Низкая точность данных") : QString());
}

void VideoAnalysisWidget::analysisEnded()
{
    // An analysis that stopped short, or read fewer frames than the header promised, leaves
    // the same partial table that a reopening finds.
    updateAccuracyNotice();
}

void VideoAnalysisWidget::dropCompanions()
{
    // A reopen on another video must not keep the earlier video's tables, rows and links.
    m_sourceConnections.clear();
    // The viewer lets go of the table before its deletion is arranged. A fetch may still be
    // reading it, so the viewer deletes it once idle, and this class only forgets the pointer.
    m_screenViewer->setEyeTrackingData(nullptr, 0);
    m_screenViewer->deleteWhenIdle(m_eyeTable);
    m_eyeTable = nullptr;
    // This table is never given to the viewer, so it can go at once.
    delete m_npdTable;
    m_npdTable = nullptr;
    // A zero count also keeps seek() and syncScreenViewer() from asking the screen viewer for
    // frames.
    m_screenFrameCount = 0;
    m_screenSize = QSize();
}

void VideoAnalysisWidget::openCompanions(const QString &path)
{
    const QFileInfo info(path);
    // For /d/a.mp4 the companions are /d/a_1.mp4, /d/a.mp4_et.csv and /d/a.npd: the gaze table
    // keeps the video's extension in its name, the NPD table replaces it. An image folder is not a
    // file and so gets none of them.
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    const QString screen = base + QStringLiteral("_1.") + info.suffix();
    const bool hasScreen = info.isFile() && QFileInfo(screen).isFile();
    m_screenViewer->setVisible(hasScreen);
    if (hasScreen) {
        // A screen video that cannot be decoded has no frames and no size; the gaze table
        // still gives its rows and overlays.
        if (m_screenProvider->setSource(screen, QFileInfo(screen).fileName())) {
            m_screenFrameCount = m_screenProvider->frameCount();
            m_screenSize = ExactFrameReader(screen).frameSize();
        }
        const QString eye = path + QStringLiteral("_et.csv");
        if (QFileInfo::exists(eye)) {
            m_eyeTable = new NumericTableCSV;
            m_eyeTable->load(eye);
            m_screenViewer->setEyeTrackingData(m_eyeTable, m_screenFrameCount);
            // Kept in m_sourceConnections so that dropCompanions() cuts it; otherwise each
            // reopening would add another link.
            m_sourceConnections << connect(SorvexSettings::instance(),
                                           &SorvexSettings::changedPlume, this,
                                           &VideoAnalysisWidget::onPlumeChanged);
            // The signal reports changes only, so the current setting is applied once by hand.
            onPlumeChanged(SorvexSettings::instance()->getPlume());
        }
    }
    const QString npd = base + QStringLiteral(".npd");
    if (info.isFile() && QFileInfo::exists(npd)) {
        m_npdTable = new NumericTableCSV;
        m_npdTable->load(npd);
    }
}

void VideoAnalysisWidget::rebuildGraphs()
{
    // A header without a true frame count leaves the rows of a pass, one per frame read,
    // as the only count of the video's frames.
    if (m_faceProvider->frameCount() == 0 && table()) {
        // Has to precede the rows below, because addCompanionRow() resamples to frameCount().
        setSourceFrames(table()->count(), fps());
        panel()->setFrameCount(table()->count());
    }
    BaseAnalysisWidget::rebuildGraphs();
    const QStringList eye = GraphicsConfigurationWidget::eyeTrackingTitles();
    if (m_eyeTable) {
        // Titles and columns are paired by position in eyeTrackingTitles(), so reordering that
        // list would mislabel the rows. The gaze rows take the screen video's pixel size as their
        // upper limit.
        addCompanionRow(m_eyeTable, eye.at(0), QStringLiteral("X_px"), m_screenSize.width(),
                        QStringLiteral("px"), QColor(QStringLiteral("red")));
        addCompanionRow(m_eyeTable, eye.at(1), QStringLiteral("Y_px"), m_screenSize.height(),
                        QStringLiteral("px"), QColor(QStringLiteral("green")));
        addCompanionRow(m_eyeTable, eye.at(2), QStringLiteral("L_Pupil_mm"), 10,
                        QStringLiteral("mm"), QColor(QStringLiteral("blue")));
        addCompanionRow(m_eyeTable, eye.at(3), QStringLiteral("R_Pupil_mm"), 10,
                        QStringLiteral("mm"), QColor(QStringLiteral("yellow")));
    }
    const QStringList npd = GraphicsConfigurationWidget::npdTitles();
    if (m_npdTable) {
        addCompanionRow(m_npdTable, npd.at(0), QStringLiteral("concentration"), 100,
                        QStringLiteral("%"), QColor(QStringLiteral("red")));
        addCompanionRow(m_npdTable, npd.at(1), QStringLiteral("meditation"), 100,
                        QStringLiteral("%"), QColor(QStringLiteral("blue")));
    }
    panel()->update();
}

void VideoAnalysisWidget::addCompanionRow(NumericTableCSV *table, const QString &title,
                                          const QString &column, int max, const QString &suffix,
                                          const QColor &color)
{
    // Rows the user has switched off are not built at all.
    if (!m_visibleHeaders.contains(title))
        return;
    const QList<double> values = table->doubleValuesAt(column, 0, -1);
    QList<int> ints;
    // Values become whole numbers, so a pupil of 3.7 mm is drawn as 3. NaN and infinities turn
    // into 0, and the bound of 1e9 keeps the cast inside the range of int, outside which its
    // result is undefined.
    ints.reserve(values.size());
    for (double value : values)
        ints << (std::isfinite(value) ? int(qBound(-1e9, value, 1e9)) : 0);
    addRow(new GraphicData(title, resample(ints, frameCount()), 0, max, suffix, color));
}

void VideoAnalysisWidget::showNeutralFace()
{
    const cv::Mat face = worker()->neutralFace();
    // Without a neutral face an empty pixmap is set, which replaces the face of an earlier video.
    m_neutralFaceWidget->setFace(face.empty() ? QPixmap() : cvMatToQPixmap(face));
}

void VideoAnalysisWidget::onPlay()
{
    const double rate = m_faceProvider->fps();
    // Written as a negation so that a NaN rate is refused too. A rate of 1 would divide by zero
    // below.
    if (!(rate > 1))
        return;
    // At 25 fps this is 1000 / 24, cut to 41 ms. Above 1001 fps it falls to 0, which is refused
    // below because a zero-interval timer fires without pause.
    const int interval = int(1000.0 / (rate - 1.0));
    if (interval <= 0)
        return;
    m_playTimer->start(interval);
}

void VideoAnalysisWidget::onPause()
{
    m_playTimer->stop();
}

void VideoAnalysisWidget::onNext()
{
    // Counts from the position last asked for, not the one on display, so quick steps add up even
    // while a frame is still being fetched.
    const int p = faceViewer()->requestedPosition();
    if (p + 1 < frameCount())
        seek(p + 1);
    else
        m_playTimer->stop();
}

void VideoAnalysisWidget::onPrev()
{
    const int p = faceViewer()->requestedPosition();
    // At frame 0 the step is ignored, and a running timer is left alone.
    if (p - 1 >= 0)
        seek(p - 1);
}

void VideoAnalysisWidget::seek(int frame)
{
    // A header without a true count leaves the rows read as the video's frames.
    const int frames = frameCount();
    if (frames <= 0)
        return;
    faceViewer()->requestFrame(frame);
    if (m_screenFrameCount > 0)
        m_screenViewer->requestFrame(scaledDown(frame, frames, m_screenProvider->frameCount()));
    const int index = scaledDown(frame, frames, panel()->frameCount());
    {
        // Unblocked, selectedIndexChanged would run syncScreenViewer() and ask for a second screen
        // frame. With 100 frames, 50 screen frames and 30 panel positions, frame 63 asks for
        // screen frame 31, but its position 18 would then ask for 30.
        const QSignalBlocker blocker(panel());
        panel()->setSelectedIndex(index, false);
    }
    // The panel stays quiet while playing and stepping; the bar chart still follows.
    showEmotionsOf(index);
}

void VideoAnalysisWidget::syncScreenViewer(int index)
{
    if (m_screenFrameCount <= 0 || panel()->frameCount() <= 0)
        return;
    // Rounds up where seek() rounds down: position 10 of 300 on 100 screen frames gives 4, not 3.
    m_screenViewer->requestFrame(scaledUp(index, panel()->frameCount(), m_screenFrameCount));
}

void VideoAnalysisWidget::showPanelMenu(const QPoint &pos)
{
    QMenu menu;
    const QIcon icon = MediaHelper::icon(QStringLiteral(":/icons/edit.svg"));
    // -1 at either end means there is no complete selection, so the whole video is offered
    // instead.
    if (panel()->selectionStart() == -1 || panel()->selectionEnd() == -1)
        menu.addAction(icon, tr("Добавить видео целиком в очередь"), this,
                       &VideoAnalysisWidget::addWholeVideoToList, QKeySequence());
    else
        menu.addAction(icon, tr("Добавить в очередь"), this,
                       &VideoAnalysisWidget::addSelectionToList, QKeySequence());
    menu.addSeparator();
    menu.addAction(tr("Настроить графики"), this, &VideoAnalysisWidget::configureGraphs,
                   QKeySequence());
    menu.exec(panel()->mapToGlobal(pos));
}

void VideoAnalysisWidget::addSelectionToList()
{
    const int s = panel()->intervalStart();
    const int e = panel()->intervalEnd();
    // A selection of one position is widened backwards by one: 7 to 7 is queued as 6 to 7.
    if (s != e)
        emit requestAddToList(s, e);
    else if (e > 0)
        emit requestAddToList(e - 1, e);
    else
        // The single frame 0 has no frame before it.
        emit requestAddToList(0, 1);
}

void VideoAnalysisWidget::addWholeVideoToList()
{
    // The end is the row count, one past the last row; exportFragment() trims it for the emotion
    // lists.
    emit requestAddToList(0, table() ? table()->count() : 0);
}

void VideoAnalysisWidget::addFragmentToList(int start, int end)
{
    m_renderList->addFragment(new VideoFragment(start, end, m_faceProvider->fps()));
}

void VideoAnalysisWidget::configureGraphs()
{
    auto *dialog = new GraphicsConfigurationWidget(m_eyeTable, m_npdTable);
    dialog->exec();
    // The choice is read however the dialog was closed, and before the rebuild, which filters the
    // companion rows by it.
    m_visibleHeaders = dialog->visibleHeaders();
    rebuildGraphs();
    delete dialog;
}

void VideoAnalysisWidget::setNeutralFrame(const cv::Mat &frame)
{
    // The worker is shared with other tabs, so it is prepared for this one before it receives the
    // face.
    prepareWorker();
    worker()->applyNeutralFace(frame);
    showNeutralFace();
    // With no rows yet there is nothing to recalculate; the face is still set and shown.
    if (table() && table()->count() > 0)
        recalcAfe();
}

void VideoAnalysisWidget::showBestNeutralFrames()
{
    const QMap<int, NeutralFrameCandidate> candidates = findBestNeutralFrames(title());
    if (candidates.isEmpty()) {
        AppHelper::warningMessage(tr("No good frames. Please choose the neutral frame by yourself"),
                                  QString(), QMessageBox::Warning, this);
        return;
    }
    int chosen = -1;
    {
        // Its own reader: the viewer's fetch may be reading the provider's.
        ExactFrameReader reader(title());
        BestNeutralFramesDialog dialog(candidates, &reader, int(m_faceProvider->fps()), this);
        // Leaving the dialog without accepting keeps the current neutral face. The enclosing block
        // ends the dialog and its reader before the recalculation starts.
        if (dialog.exec() != QDialog::Accepted)
            return;
        chosen = dialog.selectedFrame();
    }
    setNeutralFrame(faceViewer()->frameAt(chosen));
}

void VideoAnalysisWidget::onFalseSampleSelected(const QString &name, const cv::Mat &sample,
                                                const KList<cv::Point2f> &points)
{
    prepareWorker();
    // The sample has to reach the worker before recalcAfe(), or the new pass would run without it.
    worker()->addFalseSample(name, sample, points);
    recalcAfe();
}

void VideoAnalysisWidget::onLowAccuracyClicked()
{
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, tr("Низкая точность данных"),
        tr("Точность распознавания эмоций низкая. Желаете выполнить рассчет для уточнения "
           "данных?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer != QMessageBox::Yes)
        return;
    recalc();
    // Clears the notice at once; analysisEnded() brings it back if the table is still short of
    // rows.
    m_lowAccuracyButton->setText(QString());
}

void VideoAnalysisWidget::onPlumeChanged(double value)
{
    // The rate is cut to a whole number first: 29.97 fps and a value of 2 give 29 * 2 = 58. Short
    // results are raised to 10, so 25 fps and 0.2 give 10 rather than 5.
    const int length = int(double(int(fps())) * value);
    m_screenViewer->setTrailLength(qMax(length, 10));
    // Asks for the current position again so the new trail length shows without a seek.
    m_screenViewer->requestFrame(m_screenViewer->requestedPosition());
}

bool VideoAnalysisWidget::isUsableFragmentName(const QString &name)
{
    // The name becomes both a folder and a file name. A separator would nest folders, and ".."
    // would lead out of the video's own folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
        !name.contains(QLatin1Char('\\')) && name != QStringLiteral(".") &&
        name != QStringLiteral("..");
}

void VideoAnalysisWidget::exportFragments(const QList<VideoFragment *> &fragments)
{
    // Without an opened source there are no rows and no frames to export.
    if (!table())
        return;
    const QString root = SorvexSettings::instance()->getExportPath();
    QDir().mkpath(root);
    const QString base = QFileInfo(title()).completeBaseName();
    m_exportConnections.clear();
    // Modal to the tab's window, so the tab cannot be closed under the running export.
    auto *dialog = new QProgressDialog(window());
    dialog->setCancelButton(nullptr);
    dialog->setRange(0, 100);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
    // Queued, the value is set from an event loop and not inside the exporter's emit; a
    // window-modal QProgressDialog processes events itself in setValue. The processPending() calls
    // between steps let these values arrive.
    m_exportConnections << connect(m_exporter, &Exporter::progress, dialog,
                                   &QProgressDialog::setValue, Qt::QueuedConnection);
    // The export reads the video through its own reader, never the viewer's.
    ExactFrameReader reader(title());
    for (VideoFragment *fragment : fragments)
        exportFragment(fragment, root, base, &reader, dialog);
    // The link to the dialog is cut before the dialog goes away.
    m_exportConnections.clear();
    dialog->hide();
    dialog->deleteLater();
}

void VideoAnalysisWidget::exportFragment(VideoFragment *fragment, const QString &root,
                                         const QString &base, ExactFrameReader *reader,
                                         QProgressDialog *dialog)
{
    // Tested again for each fragment, because processPending() lets other handlers run between
    // them.
    if (!table())
        return;
    if (!fragment->enabled) {
        qDebug() << "Skip fragment" << fragment->name;
        return;
    }
    const QString name = fragment->name;
    if (!isUsableFragmentName(name)) {
        AppHelper::warningMessage(tr("Имя фрагмента не может быть именем папки:") +
                                      QLatin1Char('\n') + name,
                                  QString(), QMessageBox::Warning, this);
        return;
    }
    dialog->setLabelText(tr("Exporting") + QLatin1Char(' ') + name);
    processPending();
    // A fragment "smile" of clip.mp4 goes to clip/smile/smile.csv and clip/smile/smile.mp4 under
    // the export path.
    const QString folder =
        root + QLatin1Char('/') + base + QLatin1Char('/') + name + QLatin1Char('/');
    QDir().mkpath(folder);
    qDebug() << "Extract" << fragment->start << fragment->end << table()->count();
    processPending();
    // Rows past the table's end do not exist: the emotion lists stop at its last row.
    const int last = qMin(fragment->end, table()->count() - 1);
    QList<QList<int>> perEmotion;
    for (int e = 0; e < emotionCount; ++e) {
        QList<int> values;
        // With 100 rows, a fragment from 0 to 100 reads rows 0 to 99, while one from 120 to 130
        // reads none. Each emotion still gets its list, empty if need be, so the lists stay in
        // step with emotionKeys.
        if (last >= fragment->start) {
            for (double value : table()->doubleValuesAt(emotionKeys[e], fragment->start, last))
                values << int(value);
        }
        perEmotion << values;
    }
    processPending();
    // Both exports receive the fragment's own end, not the trimmed one used for the lists above.
    m_exporter->exportEmotions(folder + name + QStringLiteral(".csv"), perEmotion, fragment->start,
                               fragment->end, fragment->fps);
    processPending();
    m_exporter->exportVideo(reader, folder + name + QStringLiteral(".mp4"), m_visibleHeaders,
                            table(), fragment->start, fragment->end, fragment->flags);
    processPending();
}
