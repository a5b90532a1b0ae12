/*
 * Scans a project folder for videos, lists them and runs those without a table through a shared
 * worker, one file at a time. startBatch and recalculate open a file through startPass; from there
 * the worker's queued signals drive the run, and onFileFinished decides whether a second pass, the
 * next queued video or endBatch follows. m_ownRun names the file being run and filters the
 * worker's signals, m_currentVideo is the batch's present or next video, and m_queue holds those
 * behind it. A run disables the main window, so every way out of a started run has to reach
 * endBatch, which enables it again.
 */
#include "batchprocessingwidget.h"

#include "afeprocessingthread.h"
#include "apphelper.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceidentifierthread.h"
#include "faceprocessor.h"
#include "fileutilities.h"
#include "importsettingsdialog.h"
#include "kscrollviewer.h"
#include "mainmenu.h"
#include "mediahelper.h"
#include "neutralframesearch.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "sourceitemwidget.h"
#include "videoanalysiswidget.h"
#include "viewmenu.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// The complete base name drops only the last suffix and the pattern is anchored at its end, so
// cam_1.mp4 counts as a second video, while cam_10.mp4 and cam_1_b.mp4 do not.
bool isSecondVideo(const QString &path)
{
    static const QRegularExpression second(QStringLiteral("_1$"));
    return second.match(QFileInfo(path).completeBaseName()).hasMatch();
}

// The suffix is appended to the full file name, so clip.mp4 and clip.avi in one folder keep
// separate tables, clip.mp4.sorvex.csv and clip.avi.sorvex.csv. The existence of this file is also
// what marks a video as analysed in addVideo.
QString tablePath(const QString &video)
{
    return video + QStringLiteral(".sorvex.csv");
}

// Unlike the table name, this one drops the video's own suffix: /p/trip/trip.mp4 gives
// /p/trip/trip_neutralFace.png.
QString neutralFaceFile(const QString &video)
{
    const QFileInfo info(video);
    return info.path() + QLatin1Char('/') + info.completeBaseName() +
        QStringLiteral("_neutralFace.png");
}

// The files that belong to a video: itself, its table, its identity and its neutral face.
QStringList ownFiles(const QString &video)
{
    return { video, tablePath(video), video + QStringLiteral(".id"), neutralFaceFile(video) };
}

// showEvent applies this to the scanned and the stored list alike, so the filter cannot by itself
// make the two differ. The list comes by value, so the caller's one is not changed.
QStringList withoutRecordingSeconds(QStringList paths)
{
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [](const QString &p) { return p.contains(QStringLiteral("_1.")); }),
                paths.end());
    return paths;
}

} // namespace

// The order of the calls matters: buildLayout creates m_list and m_start, rebuildVideoList fills
// the list and picks m_currentVideo, and updateStartButton then reads it. A change of the merge
// setting also goes to updateStartButton, since the button may be shown for the merge alone.
BatchProcessingWidget::BatchProcessingWidget(AfeProcessingThread *worker,
                                             const QString &projectPath, QWidget *mainWindow)
    : Tab(mainWindow), m_worker(worker), m_mainWindow(mainWindow), m_projectPath(projectPath)
{
    setTitle(projectPath);
    buildLayout();
    connectWorker();
    connect(SorvexSettings::instance(), &SorvexSettings::changedBatchToOneFile, this,
            &BatchProcessingWidget::updateStartButton);
    rebuildVideoList();
    updateStartButton();
    // A missing folder has no entries either, so exists() limits the question to a folder that is
    // really there. It is also false for a path that names a file, so a project made of one video
    // asks nothing.
    if (QDir(projectPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot) &&
        QDir(projectPath).exists()) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            this, tr("Пустой проект"), tr("Желаете сразу добавить файлы в проект?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer == QMessageBox::Yes)
            importVideos();
    }
}

// The worker holds m_table itself during the second pass, so the table may be deleted only after
// wait() has returned. m_ownRun tells whether this tab has a run at all; without one the shared
// worker is left alone.
BatchProcessingWidget::~BatchProcessingWidget()
{
    m_identificationConnections.clear();
    // A pass of this tab may still be running: the worker must not write into a gone table.
    // The worker starts again when next needed.
    if (!m_ownRun.isEmpty()) {
        m_worker->finish();
        m_worker->wait();
        // The rows of a first analysis cut short (the window closed) stay, as a video tab
        // keeps its rows: the video then shows as partly analysed. Nothing else is saved
        // half done, as a video tab returns to the table before a recalculation: a new pass
        // over an analysed video would mix its rows with the earlier ones, and a
        // recalculation of the emotion columns leaves its file holding the whole first pass.
        if (m_firstAnalysis && m_table && m_table->count() > 0)
            m_table->save(m_table->path(), true);
    }
    delete m_table;
}

void BatchProcessingWidget::buildLayout()
{
    setWindowTitle(tr("Пакетная обработка папки") + QStringLiteral(": ") + m_projectPath);
    setWindowIcon(MediaHelper::icon(QStringLiteral(":/images/filmstrip-box-multiple.svg")));

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    grid->addWidget(splitter, 0, 0);

    auto *left = new QWidget(splitter);
    left->setMinimumWidth(200);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_start = new QPushButton(tr("Начать обработку"), left);
    connect(m_start, &QPushButton::clicked, this, &BatchProcessingWidget::startBatch);
    leftLayout->addWidget(m_start);
    m_list = new KScrollViewer(Qt::Vertical, left);
    m_list->setBackgroundAndBorder(QStringLiteral("transparent"), 1, QStringLiteral("#999999"));
    // Only the list has a stretch factor, so it takes all the height the button leaves.
    leftLayout->addWidget(m_list, 100);

    auto *right = new QWidget(splitter);
    m_detailArea = new QVBoxLayout(right);
    m_detailArea->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The numbers act as proportions, one ninth to eight ninths of the width. At 900 pixels the
    // left pane's share would be 100, but its minimum of 200 wins, and as children cannot collapse
    // it cannot be dragged out of sight.
    splitter->setSizes({ 100, 800 });
}

// Queued signals from one thread arrive in the order they were emitted, so detections sent ahead
// of fileFinished are already in m_table when onFileFinished saves it. Argument types of queued
// signals, FaceDetection among them, must be known to Qt's meta-type system.
void BatchProcessingWidget::connectWorker()
{
    connections() << connect(m_worker, &AfeProcessingThread::fileProgress, this,
                             &BatchProcessingWidget::onFileProgress, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::fileStarted, this,
                             &BatchProcessingWidget::onFileStarted, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::fileFinished, this,
                             &BatchProcessingWidget::onFileFinished, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::frameProcessed, this,
                             &BatchProcessingWidget::onFrameProcessed, Qt::QueuedConnection);
}

// Each call builds new menus without a parent and the tab keeps no pointer to them, so their
// lifetime is the business of whoever receives the list.
QList<QMenu *> BatchProcessingWidget::menus()
{
    auto *project = new QMenu(tr("Project"));
    QAction *import = project->addAction(MediaHelper::icon(QStringLiteral(":/icons/plus.svg")),
                                         tr("Import videos"));
    connect(import, &QAction::triggered, this, &BatchProcessingWidget::importVideos);
    project->addSeparator();
    QAction *show = project->addAction(MediaHelper::icon(QStringLiteral(":/icons/folder-open.svg")),
                                       tr("Show in explorer"));
    connect(show, &QAction::triggered, this, [this] { AppHelper::showInFolder(m_projectPath); });
    return { project, new ViewMenu };
}

QStringList BatchProcessingWidget::scanVideos(const QString &projectPath)
{
    QStringList videos;
    // A recent source that is a single video opens as a project of that one video.
    const QFileInfo info(projectPath);
    const QStringList found = info.isFile()
        ? (isVideoSuffix(info.suffix()) ? QStringList { info.absoluteFilePath() } : QStringList {})
        : FileUtilities::getFilesOfTypes(projectPath, videoExtensions, true, true);
    // Both branches pass this filter, so a single file whose base name ends in _1 gives an empty
    // project.
    for (const QString &path : found)
        if (!isSecondVideo(path))
            videos << path;
    return videos;
}

// Only the last suffix is split off: day.one.mp4 imported into /p goes to /p/day.one/day.one.mp4.
// removeVideo recognises a video's own folder by this same layout, so the two must change
// together.
QString BatchProcessingWidget::importTarget(const QString &projectPath, const QString &file)
{
    const QFileInfo info(file);
    const QString base = info.completeBaseName();
    return projectPath + QLatin1Char('/') + base + QLatin1Char('/') + base + QLatin1Char('.') +
        info.suffix();
}

void BatchProcessingWidget::rebuildVideoList()
{
    m_currentVideo.clear();
    m_allVideos.clear();
    m_queue.clear();
    const QStringList videos = scanVideos(m_projectPath);
    for (const QString &path : videos)
        addVideo(path);
    for (const QString &path : qAsConst(m_allVideos))
        addOrRefreshItem(path);
    takeNextFromQueue();
}

// Keeps m_allVideos free of duplicates and queues a path only when it has no table file. A table
// saved by the destructor for a half-finished first analysis counts as well, so the batch passes
// over that video and it takes a recalculation to go on.
void BatchProcessingWidget::addVideo(const QString &path)
{
    if (isSecondVideo(path) || m_allVideos.contains(path))
        return;
    m_allVideos << path;
    if (!QFile::exists(tablePath(path)) && !m_queue.contains(path) && path != m_currentVideo)
        m_queue << path;
}

// Safe to call again for a listed path: an existing item is rebuilt only when it shows no results
// yet and a table has appeared since. The signals are connected only for a new item, so a click is
// never handled twice.
void BatchProcessingWidget::addOrRefreshItem(const QString &path)
{
    if (SourceItemWidget *item = m_items.value(path)) {
        if (!item->hasResults() && QFile::exists(item->tablePath()))
            item->rebuild();
        return;
    }
    auto *item = new SourceItemWidget(path);
    if (QFile::exists(item->tablePath()))
        item->setProgress(100, true);
    item->rebuild();
    m_list->addWidget(item);
    m_items.insert(path, item);
    connect(item, &ClickableWidget::clicked, this, [this, path] { showVideo(path); });
    connect(item, &ClickableWidget::rightClicked, this, [this, path] { openItemMenu(path); });
}

// An empty queue leaves m_currentVideo as it was, so callers clear it or check that it is empty
// beforehand.
void BatchProcessingWidget::takeNextFromQueue()
{
    if (!m_queue.isEmpty())
        m_currentVideo = m_queue.takeFirst();
}

void BatchProcessingWidget::updateStartButton()
{
    // Without a current video the button is the way to the merge.
    m_start->setVisible(!m_currentVideo.isEmpty() ||
                        SorvexSettings::instance()->getBatchToOneFile());
}

void BatchProcessingWidget::dropDetailView()
{
    if (!m_detail)
        return;
    m_detail->hide();
    m_detailArea->removeWidget(m_detail);
    m_detail->setParent(nullptr);
    // Deleted at once: its destruction finishes the shared worker, which must come before the
    // tab starts it again.
    delete m_detail;
    // Reset so that detailView() and the next call find no view instead of a deleted one.
    m_detail = nullptr;
}

// The item is selected before the open is tried, so after a failure it stays selected with no view
// beside it. m_detail is set only once open() has succeeded, and until then the view is deleted
// here.
void BatchProcessingWidget::showVideo(const QString &path)
{
    SourceItemWidget *item = m_items.value(path);
    if (!item)
        return;
    if (m_selected)
        m_selected->setSelected(false);
    m_selected = item;
    item->setSelected(true);
    dropDetailView();
    auto *view = new VideoAnalysisWidget(this);
    if (!view->open(path)) {
        // A blank view would offer the fragment list and the export of a video without frames.
        delete view;
        AppHelper::warningMessage(
            QCoreApplication::translate("VideoAnalysisWidget", "Ошибка при открытии") +
                QLatin1Char('\n') + path,
            QString(), QMessageBox::Warning, this);
        return;
    }
    m_detail = view;
    m_detailArea->addWidget(m_detail);
}

void BatchProcessingWidget::openItemMenu(const QString &path)
{
    QMenu menu;
    QAction *recalc =
        menu.addAction(MediaHelper::icon(QStringLiteral(":/icons/refresh.svg")), tr("Recalculate"));
    menu.addSeparator();
    QAction *show = menu.addAction(MediaHelper::icon(QStringLiteral(":/icons/folder-open.svg")),
                                   tr("Show in explorer"));
    menu.addSeparator();
    QAction *remove =
        menu.addAction(MediaHelper::icon(QStringLiteral(":/icons/delete.svg")), tr("Remove"));
    // exec() blocks in its own event loop and returns null when the menu is dismissed, which
    // matches none of the three actions.
    QAction *chosen = menu.exec(QCursor::pos());
    if (chosen == recalc)
        recalculate(path);
    else if (chosen == show)
        AppHelper::showInFolder(tablePath(path));
    else if (chosen == remove)
        removeVideo(path);
}

void BatchProcessingWidget::ensureWorkerRunning()
{
    if (!m_worker->isWorking())
        m_worker->initAndStart();
}

// Runs one video outside the batch. With m_batchRunning false, onFileFinished goes to endBatch
// even when other videos wait in m_queue, and endBatch leaves out the merge.
void BatchProcessingWidget::recalculate(const QString &path)
{
    if (!m_items.contains(path))
        return;
    dropDetailView();
    for (SourceItemWidget *item : qAsConst(m_items))
        item->deselect();
    m_selected = nullptr;
    ensureWorkerRunning();
    m_mainWindow->setEnabled(false);
    m_batchRunning = false;
    if (!startPass(path))
        endBatch();
}

// m_ownRun is what the worker's slots compare names with, so it is set before the file is opened.
// On failure it is cleared and the table deleted, which makes isBusy() false again; the caller
// then has to go on to the next video or to endBatch.
bool BatchProcessingWidget::startPass(const QString &path)
{
    delete m_table;
    m_table = new FaceDetectionCSV(tablePath(path));
    m_ownRun = path;
    // Counted before the pass adds anything: a stored table of 300 rows gives false, a missing or
    // empty one true. The destructor relies on this to decide whether a cut-short pass may be
    // saved.
    m_firstAnalysis = m_table->count() == 0;
    m_failed.remove(path);
    if (m_worker->openFile(path))
        return true;
    qDebug() << "Batch: cannot open" << path;
    m_ownRun.clear();
    delete m_table;
    m_table = nullptr;
    markFailed(path);
    return false;
}

// The path stays in m_failed until startPass tries it again, so rebuildAllItems can put the
// message back.
void BatchProcessingWidget::markFailed(const QString &path)
{
    m_failed.insert(path);
    SourceItemWidget *item = m_items.value(path);
    if (!item)
        return;
    item->progressBar()->hide();
    item->infoLabel()->setText(tr("Не удалось открыть видео"));
    item->infoLabel()->show();
}

// Failed videos come after the rebuild so that their hidden bar and message have the last word.
void BatchProcessingWidget::rebuildAllItems()
{
    for (SourceItemWidget *item : qAsConst(m_items))
        item->rebuild();
    for (const QString &path : qAsConst(m_failed))
        markFailed(path);
}

void BatchProcessingWidget::startBatch()
{
    dropDetailView();
    if (!m_worker->isRunning())
        m_worker->initAndStart();
    m_mainWindow->setEnabled(false);
    // With nothing to analyse, the click serves only the merge. No pass starts, so endBatch is not
    // reached and the window is enabled and the signal sent right here.
    if (m_currentVideo.isEmpty()) {
        if (SorvexSettings::instance()->getBatchToOneFile())
            mergeTables();
        m_mainWindow->setEnabled(true);
        emit batchFinished();
        return;
    }
    m_batchRunning = true;
    if (!startPass(m_currentVideo))
        startNextQueued();
}

// A loop rather than a call back from startPass, so a long row of unreadable files does not nest
// calls. It returns as soon as one file opens; the next step then comes from onFileFinished.
void BatchProcessingWidget::startNextQueued()
{
    // A video that cannot be opened is passed over; the batch goes on with the rest.
    while (!m_queue.isEmpty()) {
        m_currentVideo = m_queue.takeFirst();
        if (startPass(m_currentVideo))
            return;
    }
    endBatch();
}

// m_batchRunning is copied before it is cleared, because the merge belongs to a finished batch and
// not to a single recalculation. The window is enabled before batchFinished goes out, so its
// receivers find it usable.
void BatchProcessingWidget::endBatch()
{
    const bool wasBatch = m_batchRunning;
    m_ownRun.clear();
    m_batchRunning = false;
    if (wasBatch && SorvexSettings::instance()->getBatchToOneFile())
        mergeTables();
    updateStartButton();
    m_mainWindow->setEnabled(true);
    emit batchFinished();
}

void BatchProcessingWidget::onFileStarted(const QString &name)
{
    qDebug() << "File started" << name;
    if (name != m_ownRun)
        return;
    if (SourceItemWidget *item = m_items.value(name)) {
        item->setProgress(0, true);
        item->rebuild();
    }
}

void BatchProcessingWidget::onFileProgress(const QString &name, int index, int count, bool afe)
{
    // The count is the divisor below, so a file reporting no frames shows no progress. Otherwise
    // the percentage is cut to a whole number: frame 45 of 180 gives 25, and 1 of 3 gives 33.
    if (name != m_ownRun || count == 0)
        return;
    if (SourceItemWidget *item = m_items.value(name))
        item->setProgress(int(index * 100.0 / count), afe);
}

// This signal brings no file name, so the only test is whether the tab has a run and a table at
// all.
void BatchProcessingWidget::onFrameProcessed(const FaceDetection &detection)
{
    if (m_table && !m_ownRun.isEmpty())
        m_table->setDetection(detection, false);
}

// Reached at the end of either pass, and the table is saved both times. The first time the name
// differs from m_firstPassMarker and finishFirstPass stores it there; m_ownRun stays set, so the
// finish of the recalculation comes back here, finds the names equal and moves on.
void BatchProcessingWidget::onFileFinished(const QString &name)
{
    if (name != m_ownRun)
        return;
    if (SourceItemWidget *item = m_items.value(name)) {
        item->setProgress(100, true);
        item->rebuild();
    }
    if (m_table)
        m_table->save(m_table->path(), true);
    if (name != m_firstPassMarker) {
        finishFirstPass(name);
        return;
    }
    rebuildAllItems();
    if (m_batchRunning && !m_queue.isEmpty())
        startNextQueued();
    else
        endBatch();
}

// The neutral face has to be in place before startRecalc, which works from it. m_firstAnalysis is
// dropped first, so closing the tab from here on leaves the table file as the first pass saved it.
void BatchProcessingWidget::finishFirstPass(const QString &name)
{
    m_firstPassMarker = name;
    m_firstAnalysis = false;
    if (!m_worker->loadNeutralFace()) {
        // A QMap is sorted by key, so candidates at 40 and 310 give 40. firstKey() must not be
        // called on an empty map, hence frame 0 when there is no candidate.
        const QMap<int, NeutralFrameCandidate> candidates = findBestNeutralFrames(name);
        m_worker->applyNeutralFrame(candidates.isEmpty() ? 0 : candidates.firstKey());
    }
    m_worker->startRecalc(m_table);
    identifyNeutralFace(name);
}

void BatchProcessingWidget::identifyNeutralFace(const QString &name)
{
    if (m_worker->neutralFace().empty())
        return;
    // The aligner is given the whole neutral frame, as stored beside the video: the face crop's
    // tight margins leave the eye alignment too little room. The crop serves when the file is
    // unreadable.
    cv::Mat neutral = cv::imread(m_worker->neutralFacePath().toStdString());
    if (neutral.empty())
        neutral = m_worker->neutralFace().clone();
    FaceProcessor aligner;
    const FaceDetection detection = aligner.detectSingle(neutral);
    cv::Mat aligned = aligner.getLastAlignedFace();
    // Without a face in the neutral face the identification worker would never answer.
    if (!detection.success || aligned.empty())
        return;
    // The conversion accepts only colour input and would throw on a picture that is grey already,
    // so one with a single channel goes on unchanged.
    if (aligned.channels() == 3)
        cv::cvtColor(aligned, aligned, cv::COLOR_BGR2GRAY);
    if (!SorvexModel::faceIdentifierThread())
        return;
    // A size of 1 means no other face is waiting for an answer, so this one is sent at once. If a
    // second video gets here earlier than the answer, the size is 2 and writeIdentity submits it
    // later.
    m_identifications.append({ name, aligned, detection.landmarks });
    if (m_identifications.size() == 1)
        submitNextIdentification();
}

// The entry sent stays at the head of the list until its answer arrives; identifyNeutralFace reads
// the list's size to learn whether one is under way. The connection is made anew for each face.
void BatchProcessingWidget::submitNextIdentification()
{
    if (m_identifications.isEmpty())
        return;
    FaceIdentifierThread *identifier = SorvexModel::faceIdentifierThread();
    m_identificationConnections.clear();
    m_identificationConnections << connect(identifier, &FaceIdentifierThread::faceWinnerIdentified,
                                           this, &BatchProcessingWidget::writeIdentity,
                                           Qt::QueuedConnection);
    const Identification &next = m_identifications.first();
    identifier->submitFace(next.face, next.points);
}

// The signal brings only an id, so the video is taken from the head of the list. The id is written
// as decimal text, 42 as the two characters 42, replacing earlier content. If the file cannot be
// opened the id is dropped, but the next face is still submitted.
void BatchProcessingWidget::writeIdentity(int faceId)
{
    m_identificationConnections.clear();
    if (m_identifications.isEmpty())
        return;
    const Identification answered = m_identifications.takeFirst();
    QFile file(answered.video + QStringLiteral(".id"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QByteArray::number(faceId));
        file.close();
    }
    submitNextIdentification();
}

void BatchProcessingWidget::mergeTables()
{
    const QString overall = m_projectPath + QStringLiteral("/overall.csv");
    if (QFile::exists(overall))
        return;
    FaceDetectionCSV target(overall);
    int frame = 0;
    // The tables lie beside their videos, each in its own subfolder once imported.
    for (const QString &video : scanVideos(m_projectPath)) {
        if (!QFile::exists(tablePath(video)))
            continue;
        const FaceDetectionCSV source(tablePath(video));
        // Frames are numbered on across the tables: sources of 3 and 2 rows fill frames 0 to 2 and
        // 3 to 4. The source tables keep their own numbers, as only the copy is changed.
        for (int row = 0; row < source.count(); ++row) {
            FaceDetection detection = source.detectionAt(row);
            detection.frame = frame++;
            target.setDetection(detection, true);
        }
    }
    // An empty merge is not written: the file, once there, is never rebuilt.
    if (frame > 0)
        target.save(overall, true);
}

QString BatchProcessingWidget::startFolder() const
{
    // The window's own menu is asked first; without one, a temporary MainMenu is built for the
    // answer and destroyed at the end of the statement.
    if (auto *menu = m_mainWindow->findChild<MainMenu *>())
        return menu->startFolder();
    return MainMenu(m_mainWindow).startFolder();
}

void BatchProcessingWidget::importVideos()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, tr("Select video files"), startFolder(),
                                      QStringLiteral("Videos (*.avi *.mpg *.mpeg *.mp4 *.mkv)"));
    if (files.isEmpty())
        return;
    ImportSettingsDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    for (const QString &file : files) {
        const QString base = QFileInfo(file).completeBaseName();
        // Neither QFile::rename nor QFile::copy creates folders, so the video's subfolder has to
        // exist first.
        QDir(m_projectPath).mkpath(base);
        const QString target = importTarget(m_projectPath, file);
        if (dialog.mode() == ImportSettingsDialog::Move)
            QFile::rename(file, target);
        else
            QFile::copy(file, target);
        addVideo(target);
        addOrRefreshItem(target);
    }
    // A video already waiting as current keeps its place. In a project that was empty, three new
    // videos leave the first as current and two in the queue.
    if (m_currentVideo.isEmpty())
        takeNextFromQueue();
    updateStartButton();
}

void BatchProcessingWidget::removeVideo(const QString &path)
{
    SourceItemWidget *item = m_items.value(path);
    if (!item)
        return;
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(this, tr("Предупреждение"), tr("Хотите удалить этот файл?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Closing the box or pressing Enter on the default button counts as No.
    if (answer != QMessageBox::Yes)
        return;
    dropDetailView();
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    // For project /p the video /p/trip/trip.mp4 lies in its own folder /p/trip, while /p/trip.mp4
    // lies in /p and its folder stays. A file named just .mp4 has an empty base name, which
    // resolves to /p itself; the second comparison catches that.
    const QString ownFolder = QDir(m_projectPath).absoluteFilePath(info.completeBaseName());
    const QStringList own = ownFiles(info.absoluteFilePath());
    for (const QString &file : own)
        QFile::remove(file);
    // The video's own folder of the import layout goes too, but only when nothing else is
    // left in it; the project folder itself never does.
    const bool isOwnFolder = QDir::cleanPath(folder.absolutePath()) == QDir::cleanPath(ownFolder) &&
        QDir::cleanPath(ownFolder) != QDir::cleanPath(QDir(m_projectPath).absolutePath());
    // Hidden and system entries are asked for explicitly, since QDir leaves them out otherwise and
    // the folder would look empty.
    if (isOwnFolder &&
        folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir(m_projectPath).rmdir(info.completeBaseName());
    m_items.remove(path);
    if (m_selected == item)
        m_selected = nullptr;
    for (SourceItemWidget *other : qAsConst(m_items))
        other->deselect();
    m_selected = nullptr;
    m_list->removeWidget(item);
    // This can run inside the item's own rightClicked signal, through openItemMenu, so the item
    // must outlive the call; deleting it directly would destroy the sender in mid-signal.
    item->deleteLater();
    m_allVideos.removeAll(path);
    m_queue.removeAll(path);
    // Only the loss of the current video calls for a successor; for any other path, taking it off
    // the queue is enough.
    if (m_currentVideo == path) {
        m_currentVideo.clear();
        takeNextFromQueue();
    }
    updateStartButton();
}

void BatchProcessingWidget::closeEvent(QCloseEvent *event)
{
    emit closed();
    Tab::closeEvent(event);
}

void BatchProcessingWidget::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    // While a pass runs the list is the batch's; the rescan waits for the next return.
    if (isBusy())
        return;
    const QStringList scanned = withoutRecordingSeconds(scanVideos(m_projectPath));
    const QStringList stored = withoutRecordingSeconds(m_allVideos);
    bool differs = false;
    // One loop looks for stored videos that have vanished, the other for new ones. With a and b
    // stored and a, b and c scanned, the first finds nothing and the second stops at c. A mere
    // change of order does not count.
    for (const QString &path : stored) {
        if (!scanned.contains(path)) {
            qDebug() << "NOT FOUND!" << path << stored << scanned;
            differs = true;
            break;
        }
    }
    if (!differs) {
        for (const QString &path : scanned) {
            if (!stored.contains(path)) {
                qDebug() << "NOT FOUND" << path << stored << scanned;
                differs = true;
                break;
            }
        }
    }
    if (!differs)
        return;
    qDebug() << "REBUILD video list";
    rebuildVideoList();
    updateStartButton();
}
