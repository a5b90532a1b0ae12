#include "baseanalysiswidget.h"

#include "afechart.h"
#include "afeprocessingthread.h"
#include "apphelper.h"
#include "emotionrules.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "faceprocessor.h"
#include "graphicdata.h"
#include "graphicsconfigurationwidget.h"
#include "imageprovider.h"
#include "intervalpiechart.h"
#include "progressdialog.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>
#include <QtCharts/QChartView>

using namespace QtCharts;

namespace {

// The pose columns are multiplied by this for display.
const double radiansToDegrees = 57.295779513;

// Finds the description in two steps, from the key to its name and from the name to its text. The
// result is also the key looked up in m_visibleHeaders, so a changed text would hide the row.
QString auTitle(const QString &au)
{
    return au + QLatin1Char(' ') +
        FaceProcessor::AUDescriptions().value(FaceProcessor::AUNames().value(au));
}

} // namespace

BaseAnalysisWidget::BaseAnalysisWidget(QWidget *parent) : Tab(parent)
{
    qRegisterMetaType<FaceDetection>("FaceDetection");
    m_worker = SorvexModel::processingThread();
    setMinimumSize(100, 100);
    setContentsMargins(0, 0, 0, 0);
    m_visibleHeaders = GraphicsConfigurationWidget::storedHeaders();
    buildLayout();

    connect(
        m_faceViewer, &FrameViewer::positionChanged, this,
        [this](int pos) {
            if (m_faceViewer->imageProvider())
                m_frameLabel->setText(m_faceViewer->imageProvider()->frameTitle(pos));
        },
        Qt::DirectConnection);
    connect(m_panel, &EmotionsPanelWidget::selectedIndexChanged, this,
            &BaseAnalysisWidget::onIndexSelected);
    connect(m_panel, &EmotionsPanelWidget::selectedIntervalChanged, this,
            &BaseAnalysisWidget::onIntervalSelected);
    connections() << connect(m_progress, &ProgressDialog::canceled, this,
                             &BaseAnalysisWidget::onRecalcCanceled);
    connectWorker();
    SorvexSettings *settings = SorvexSettings::instance();
    connect(settings, &SorvexSettings::changedShowAUsInResults, this, [this] { rebuildGraphs(); });
    connect(settings, &SorvexSettings::changedShowPoseAnglesInResults, this,
            [this] { rebuildGraphs(); });
}

BaseAnalysisWidget::~BaseAnalysisWidget()
{
    connections().clear();
    // A tab that never opened a source has no job and no table on the shared worker: the
    // analysis that another tab runs goes on.
    if (m_table) {
        m_worker->finish();
        m_worker->wait();
    }
    // The viewer's fetch may still read the tables: it goes (waiting for the fetch) first.
    delete m_faceViewer;
    m_faceViewer = nullptr;
    m_panel->clear();
    qDeleteAll(m_rows);
    // The shared worker outlives the tab: a recalculation it has not begun yet must not
    // find these tables.
    m_worker->forgetTable(m_table);
    m_worker->forgetTable(m_previousTable);
    delete m_table;
    delete m_previousTable;
}

void BaseAnalysisWidget::buildLayout()
{
    m_frameLabel = new QLabel(this);
    m_panel = new EmotionsPanelWidget(this);
    m_panel->setContextMenuPolicy(Qt::CustomContextMenu);
    m_faceViewer = new FaceFrameViewer(this);
    m_viewerSplitter = new QSplitter(this);
    m_viewerSplitter->setChildrenCollapsible(false);
    m_viewerSplitter->addWidget(m_faceViewer);

    // Created without a parent; it gets its owner when it is added to the viewer's column below.
    m_bottomRow = new QHBoxLayout;
    m_bottomRow->setContentsMargins(0, 0, 0, 0);
    m_bottomRow->setSpacing(4);
    m_bottomRow->addWidget(m_frameLabel, 100, Qt::AlignLeft);
    auto *viewerColumn = new QWidget(this);
    auto *viewerBox = new QVBoxLayout(viewerColumn);
    viewerBox->setContentsMargins(0, 0, 0, 0);
    viewerBox->addWidget(m_viewerSplitter, 100);
    viewerBox->addLayout(m_bottomRow);

    auto *panelColumn = new QWidget(this);
    auto *panelBox = new QVBoxLayout(panelColumn);
    panelBox->setContentsMargins(0, 0, 0, 0);
    panelBox->addWidget(m_panel);

    auto *lower = new QSplitter(Qt::Horizontal, this);
    lower->addWidget(buildChartColumn());
    lower->addWidget(panelColumn);
    // The sizes act as shares of the available width: one third for the charts, two thirds for the
    // rows.
    lower->setSizes({ 100, 200 });
    auto *vertical = new QSplitter(Qt::Vertical, this);
    vertical->addWidget(viewerColumn);
    vertical->addWidget(lower);
    vertical->setSizes({ 100, 150 });
    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->addWidget(vertical);

    m_progress = new ProgressDialog(this);
    m_progress->hide();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_mainSplitter, 2, 0);
    // Covers rows 0 to 2 in the column that also holds the splitter, so the progress display lies
    // over the content and does not push it aside.
    grid->addWidget(m_progress, 0, 0, 3, 1);
    grid->setRowStretch(2, 100);
}

QWidget *BaseAnalysisWidget::buildChartColumn()
{
    m_barChart = new AfeChart;
    m_barChart->setMargins(QMargins(0, 0, 0, 0));
    m_barView = new QChartView(m_barChart, this);
    m_barView->setBackgroundBrush(Qt::white);
    m_pieChart = new IntervalPieChart;
    m_pieChart->setBackgroundRoundness(0);
    m_pieChart->setMargins(QMargins(0, 0, 0, 0));
    m_pieView = new QChartView(m_pieChart, this);
    m_pieView->setRenderHint(QPainter::Antialiasing);
    m_pieView->setBackgroundBrush(Qt::white);
    m_pieView->hide();

    auto *column = new QWidget(this);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_pieView);
    box->addWidget(m_barView);
    // The names stand under the bars: the row spans the plot area, not the axis beside it,
    // and each name takes an equal share of it, however long its text.
    m_chartLabels = new QWidget(column);
    auto *labels = new QHBoxLayout(m_chartLabels);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    for (int e = 0; e < emotionCount; ++e) {
        auto *label = new QLabel(emotionDisplayName(e), m_chartLabels);
        label->setStyleSheet(QStringLiteral("color: ") + emotionColors[e].darker(150).name() +
                             QStringLiteral("; text-align: center"));
        label->setWordWrap(false);
        label->setMinimumWidth(20);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setAlignment(Qt::AlignCenter);
        // Six names share the chart column's width; a smaller font keeps the long ones whole.
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * 0.8);
        label->setFont(font);
        labels->addWidget(label, 10);
    }
    box->addWidget(m_chartLabels);
    // The chart and the names change their sizes in either order.
    connect(m_barChart, &QChart::plotAreaChanged, this, [this] { alignChartLabels(); });
    m_chartLabels->installEventFilter(this);
    return column;
}

bool BaseAnalysisWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chartLabels && event->type() == QEvent::Resize)
        alignChartLabels();
    return Tab::eventFilter(watched, event);
}

void BaseAnalysisWidget::alignChartLabels()
{
    const QRectF plot = m_barChart->plotArea();
    if (plot.isEmpty())
        return;
    // Through the window, which holds both the chart's viewport and the names.
    QWidget *top = window();
    const auto inNames = [this, top](const QPointF &point) {
        const QPoint inView = m_barView->mapFromScene(m_barChart->mapToScene(point));
        return m_chartLabels->mapFrom(top, m_barView->viewport()->mapTo(top, inView));
    };
    const QPoint left = inNames(plot.topLeft());
    const QPoint right = inNames(plot.topRight());
    const int leftMargin = qMax(0, left.x());
    const int rightMargin = qMax(0, m_chartLabels->width() - right.x());
    const QMargins margins(leftMargin, 0, rightMargin, 0);
    if (m_chartLabels->layout()->contentsMargins() != margins)
        m_chartLabels->layout()->setContentsMargins(margins);
}

// Queued delivery makes the slots run on the tab's thread in the order the worker emitted the
// signals. It also lets onRecalcCanceled() drop signals that are still waiting.
void BaseAnalysisWidget::connectWorker()
{
    connections() << connect(m_worker, &AfeProcessingThread::fileStarted, this,
                             &BaseAnalysisWidget::onFileStarted, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::fileFinished, this,
                             &BaseAnalysisWidget::onFileFinished, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::fileProgress, this,
                             &BaseAnalysisWidget::onFileProgress, Qt::QueuedConnection)
                  << connect(m_worker, &AfeProcessingThread::frameProcessed, this,
                             &BaseAnalysisWidget::onFrameProcessed, Qt::QueuedConnection);
}

QList<QMenu *> BaseAnalysisWidget::menus()
{
    // The menu has no parent, so the tab does not delete it.
    auto *menu = new QMenu(tr("Расчёт"));
    menu->addAction(tr("Пересчитать"), this, &BaseAnalysisWidget::recalc, QKeySequence());
    menu->addAction(tr("Перегрузить классификатор эмоций"), this,
                    &BaseAnalysisWidget::reloadClassifier, QKeySequence());
    menu->addAction(tr("Пересчитать эмоции"), this, &BaseAnalysisWidget::recalcAfe, QKeySequence());
    return { menu };
}

void BaseAnalysisWidget::setSourceFrames(int frameCount, double fps)
{
    m_frameCount = frameCount;
    m_fps = fps;
}

// Set m_table to its new value before calling this: the viewer is given m_table in place of the
// old table, and a table that is still current is ignored, as is null.
void BaseAnalysisWidget::releaseTable(FaceDetectionCSV *old)
{
    if (!old || old == m_table)
        return;
    // An emotion recalculation may still be writing it on the worker thread.
    m_worker->forgetTable(old);
    m_faceViewer->replaceTable(old, m_table);
    // The viewer may be in the middle of reading the old table, so the deletion is left to it.
    m_faceViewer->deleteWhenIdle(old);
}

bool BaseAnalysisWidget::open(const QString &path)
{
    m_worker->cancelJob();
    // A job of the tab ended with the cancel; its late records are not the new source's.
    endOwnJob();
    setTitle(path);
    m_worker->setFile(path);
    m_resultsPath = QFileInfo(path).isDir() ? path + QStringLiteral("/.sorvex.csv")
                                            : path + QStringLiteral(".sorvex.csv");
    FaceDetectionCSV *old = m_table;
    FaceDetectionCSV *oldPrevious = m_previousTable;
    m_previousTable = nullptr;
    m_table = new FaceDetectionCSV(m_resultsPath);
    const bool exists = QFileInfo::exists(path);
    if (exists)
        m_faceViewer->setFaceData(m_table);
    releaseTable(old);
    releaseTable(oldPrevious);
    if (exists)
        return true;
    rebuildGraphs();
    return false;
}

// Lists the titles of all possible rows, whether or not they are shown now, in the order
// rebuildGraphs() adds them.
QStringList BaseAnalysisWidget::baseTitles()
{
    QStringList titles;
    for (int e = 0; e < emotionCount; ++e)
        titles << emotionDisplayName(e);
    for (const QString &au : FaceProcessor::AUNames().keys())
        titles << auTitle(au);
    // The dialog's texts, so that the row titles and its boxes always match.
    return titles + GraphicsConfigurationWidget::angleTitles();
}

void BaseAnalysisWidget::rebuildGraphs()
{
    m_panel->clear();
    qDeleteAll(m_rows);
    m_rows.clear();
    m_emotionSeries.clear();
    m_smoothedSeries.clear();
    if (!m_table) {
        m_panel->update();
        return;
    }
    // The charts read the emotion columns whatever rows are shown; the shown emotion rows
    // are the same values.
    for (int e = 0; e < emotionCount; ++e) {
        m_emotionSeries << frameValues(m_table, emotionKeys[e]);
        if (m_visibleHeaders.contains(emotionDisplayName(e)))
            addRow(new GraphicData(emotionDisplayName(e), m_emotionSeries.last(), 0, 100,
                                   QStringLiteral("%"), emotionColors[e]));
    }
    SorvexSettings *settings = SorvexSettings::instance();
    if (settings->getShowAUsInResults()) {
        for (const QString &au : FaceProcessor::AUNames().keys())
            addGraphic(m_table, auTitle(au), QColor(QStringLiteral("#159")),
                       au + QStringLiteral("_n"), 0, 100, QStringLiteral("%"), 1.0);
    }
    if (settings->getShowPoseAnglesInResults()) {
        const QStringList angles = GraphicsConfigurationWidget::angleTitles();
        addGraphic(m_table, angles.at(0), QColor(QStringLiteral("red")), QStringLiteral("pose_Rx"),
                   -30, 30, QStringLiteral("º"), radiansToDegrees);
        addGraphic(m_table, angles.at(1), QColor(QStringLiteral("green")),
                   QStringLiteral("pose_Ry"), -30, 30, QStringLiteral("º"), radiansToDegrees);
        addGraphic(m_table, angles.at(2), QColor(QStringLiteral("blue")), QStringLiteral("pose_Rz"),
                   -30, 30, QStringLiteral("º"), radiansToDegrees);
    }
    m_panel->rebuild();
    // Frame 0 may have been selected already: the charts and the viewer still need the
    // new rows' values and overlays.
    m_panel->setSelectedIndex(0, true);
    m_panel->update();
}

// The same pointer goes to both lists, but the tab owns the row and deletes it; the panel only
// uses it.
void BaseAnalysisWidget::addRow(GraphicData *row)
{
    m_rows << row;
    m_panel->addData(row);
}

void BaseAnalysisWidget::addGraphic(FaceDetectionCSV *table, const QString &title,
                                    const QColor &color, const QString &column, int min, int max,
                                    const QString &suffix, double scale)
{
    if (!m_visibleHeaders.contains(title))
        return;
    addRow(new GraphicData(title, frameValues(table, column.isEmpty() ? title : column, scale), min,
                           max, suffix, color));
}

// Values 40.7, 50 and 60 with success 1 and 0 for the first two rows give 40, gap, gap: the second
// failed and the third has no success value. Fractions are cut off, not rounded.
QList<int> BaseAnalysisWidget::maskFailedFrames(const QList<double> &values,
                                                const QList<double> &success)
{
    QList<int> masked;
    masked.reserve(values.size());
    for (int i = 0; i < values.size(); ++i) {
        // A row without its success value counts as a frame without a face.
        const double value = values.at(i);
        // Catches NaN and infinity as well, which have no int value. Other values are limited to
        // the range of int before the cast, since an overflowing cast is undefined.
        if (success.value(i, 0.0) < 0.5 || !std::isfinite(value))
            masked << GraphicData::gap;
        else
            masked << int(qBound(-2147483520.0, value, 2147483520.0));
    }
    return masked;
}

// Picks existing entries and does not interpolate. Three values for 6 frames have ratio 0.5 and
// give the indices 0, 0, 1, 1, 2, 2; six values for 3 frames have ratio 2 and give 0, 2, 4.
QList<int> BaseAnalysisWidget::resample(const QList<int> &values, int count)
{
    QList<int> result;
    if (values.isEmpty())
        return result;
    if (count <= 0)
        count = values.size();
    const float ratio = float(values.size()) / float(count);
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The product is a float and may be rounded up to the size of the list; the limit keeps
        // the index on the last entry.
        const int index = qMin(int(float(i) * ratio), values.size() - 1);
        result << values.at(index);
    }
    return result;
}

QList<int> BaseAnalysisWidget::placeAtFrames(const QList<int> &values, int count)
{
    QList<int> result = values;
    if (result.isEmpty())
        return result;
    result.reserve(qMax(count, values.size()));
    while (result.size() < count)
        result << GraphicData::gap;
    return result;
}

bool BaseAnalysisWidget::startAnalysis()
{
    // A closed analysis tab leaves the shared worker stopped.
    if (!m_worker->isWorking())
        m_worker->initAndStart();
    if (!m_worker->openFile(title()))
        return false;
    expectJob(true);
    return true;
}

void BaseAnalysisWidget::expectJob(bool endsJobUnderWay)
{
    // What is still queued of an own job that the new one ended is not the new job's.
    if (endsJobUnderWay && m_ownJob) {
        m_ownJob = false;
        m_jobFilledTable = false;
        m_progress->finish();
    }
    m_jobExpected = true;
}

void BaseAnalysisWidget::endOwnJob()
{
    m_jobExpected = false;
    m_ownJob = false;
    m_jobFilledTable = false;
    m_handedTable = nullptr;
    m_progress->finish();
}

void BaseAnalysisWidget::onFileStarted(const QString &name)
{
    if (m_jobExpected && name == title()) {
        m_jobExpected = false;
        m_ownJob = true;
        m_jobFilledTable = false;
        m_progress->start();
        return;
    }
    // Another view's job. Once the worker's file is another source, the job the tab asked
    // for can no longer start: a later job on the tab's source is someone else's.
    if (m_jobExpected && m_worker->currentFile() != title())
        m_jobExpected = false;
}

void BaseAnalysisWidget::onFileProgress(const QString &name, int index, int count, bool)
{
    if (m_ownJob && name == title() && count > 0)
        m_progress->setProgress(index, count);
}

void BaseAnalysisWidget::onFrameProcessed(const FaceDetection &detection)
{
    if (!m_table || !m_ownJob)
        return;
    // The table appends a new last row to its file instead of rewriting it.
    m_table->setDetection(detection, !m_table->path().isEmpty());
    m_jobFilledTable = true;
}

void BaseAnalysisWidget::onFileFinished(const QString &name)
{
    if (!m_ownJob || name != title())
        return;
    const bool filled = m_jobFilledTable || (m_handedTable && m_handedTable == m_table);
    m_ownJob = false;
    m_jobFilledTable = false;
    // An emotion recalculation asked for during this job still needs its table.
    if (!m_jobExpected)
        m_handedTable = nullptr;
    m_progress->finish();
    if (m_table && filled)
        m_table->save(m_resultsPath, true);
    if (m_previousTable) {
        FaceDetectionCSV *old = m_previousTable;
        m_previousTable = nullptr;
        releaseTable(old);
    }
    rebuildGraphs();
    analysisEnded();
}

void BaseAnalysisWidget::prepareWorker()
{
    if (!m_worker->isWorking())
        m_worker->initAndStart();
    // The file is set only when it differs, so a worker already on this source keeps it.
    if (m_worker->currentFile() != title()) {
        // The job of another source ends here: its capture goes with the change of file.
        m_worker->cancelJob();
        m_worker->setFile(title());
    }
}

void BaseAnalysisWidget::recalc()
{
    if (m_previousTable) {
        // A second recalculation before the first ended: its partial table goes, the last
        // complete one stays the one to return to.
        FaceDetectionCSV *partial = m_table;
        m_table = m_previousTable;
        releaseTable(partial);
    }
    m_previousTable = m_table;
    m_table = new FaceDetectionCSV(QString());
    m_faceViewer->setResultsTable(m_table);
    prepareWorker();
    if (!m_worker->openFile(title())) {
        // No pass will end this recalculation: the last complete table stays current, so no
        // later save can put the empty one in its place.
        FaceDetectionCSV *empty = m_table;
        m_table = m_previousTable;
        m_previousTable = nullptr;
        m_faceViewer->setResultsTable(m_table);
        releaseTable(empty);
        AppHelper::warningMessage(
            QCoreApplication::translate("VideoAnalysisWidget", "Ошибка при открытии") +
                QLatin1Char('\n') + title(),
            QString(), QMessageBox::Warning, this);
        return;
    }
    expectJob(true);
    m_worker->startProcessing();
    emit recalcStarted();
}

void BaseAnalysisWidget::recalcAfe()
{
    if (!m_table)
        return;
    prepareWorker();
    m_handedTable = m_table;
    m_worker->startRecalc(m_table);
    // It waits for a video job under way, which goes on as the tab's.
    expectJob(false);
}

void BaseAnalysisWidget::reloadClassifier()
{
    // The rules are loaded first, so that the recalculation started next can use them.
    loadEmotionRules();
    recalcAfe();
}

void BaseAnalysisWidget::onRecalcCanceled()
{
    m_worker->finish();
    m_worker->wait();
    m_worker->cancelJob();
    // The start, records and end of the cancelled job may still be queued to the tab: they
    // must not reach the table restored below.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    endOwnJob();
    // A first analysis keeps the rows it has; a recalculation returns to the table before it.
    if (m_previousTable) {
        FaceDetectionCSV *partial = m_table;
        m_table = m_previousTable;
        m_previousTable = nullptr;
        m_faceViewer->setResultsTable(m_table);
        releaseTable(partial);
    }
    rebuildGraphs();
    analysisEnded();
}

void BaseAnalysisWidget::onIndexSelected(int index, const QList<int> &)
{
    // The panel's values are those of the rows it shows, which need not be the emotions.
    showEmotionsOf(index);
    m_faceViewer->requestFrame(index);
}

void BaseAnalysisWidget::onIntervalSelected(const QList<QList<int>> &)
{
    m_pieChart->setData(emotionsIn(m_panel->intervalStart(), m_panel->intervalEnd()));
    m_pieView->show();
    m_barView->hide();
}

void BaseAnalysisWidget::showEmotionsOf(int index)
{
    m_barView->show();
    m_pieView->hide();
    m_barChart->setValues(emotionsAt(index));
}

QList<int> BaseAnalysisWidget::frameValues(FaceDetectionCSV *table, const QString &column,
                                           double scale) const
{
    QList<double> values = table->doubleValuesAt(column, 0, -1);
    for (double &value : values)
        value *= scale;
    const QList<double> success = table->doubleValuesAt(QStringLiteral("success"), 0, -1);
    const int count = m_frameProvider ? m_frameProvider->frameCount() : 0;
    // Row r of the table is frame r: a partial table is not stretched over the video.
    return placeAtFrames(maskFailedFrames(values, success), count);
}

const QList<QList<int>> &BaseAnalysisWidget::chartSeries()
{
    const int points = m_panel->pointsToSmooth();
    if (points <= 1)
        return m_emotionSeries;
    if (m_smoothedWith != points || m_smoothedSeries.size() != m_emotionSeries.size()) {
        m_smoothedSeries.clear();
        for (const QList<int> &series : qAsConst(m_emotionSeries))
            m_smoothedSeries << EmotionsPanelWidget::smoothValues(series, points);
        m_smoothedWith = points;
    }
    return m_smoothedSeries;
}

QList<int> BaseAnalysisWidget::emotionsAt(int index)
{
    QList<int> values;
    for (const QList<int> &series : chartSeries()) {
        const int value = index >= 0 && index < series.size() ? series.at(index) : 0;
        values << (value == GraphicData::gap ? 0 : value);
    }
    return values;
}

QList<QList<int>> BaseAnalysisWidget::emotionsIn(int from, int to)
{
    QList<QList<int>> lists;
    for (const QList<int> &series : chartSeries())
        lists << EmotionsPanelWidget::intervalValues(series, from, to);
    return lists;
}
