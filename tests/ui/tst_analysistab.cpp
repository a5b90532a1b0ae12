/*
 * Drives the video analysis tab and the widgets and dialogs around it with clips and results
 * tables made on the spot. Helpers write a synthetic clip and a .sorvex.csv beside it whose values
 * follow from the row number; a test opens the clip in a tab, acts on it and compares rows,
 * charts, files and notices with those known values. The tabs share one worker thread, so tests
 * that start a job watch fileFinished or poll with the QTRY macros before they look at the
 * outcome. Settings, language and style sheet outlive a test and must be put back for the next
 * one.
 */
#include "afechart.h"
#include "afeprocessingthread.h"
#include "baseanalysiswidget.h"
#include "bestneutralframesdialog.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "exactframereader.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "facepointsrenderer.h"
#include "faceprocessor.h"
#include "graphicdata.h"
#include "graphicsconfigurationwidget.h"
#include "intervalpiechart.h"
#include "kimageviewer.h"
#include "languagecontext.h"
#include "neutralfacewidget.h"
#include "progressdialog.h"
#include "renderlistwidget.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "testsupport.h"
#include "texthelper.h"
#include "videoanalysiswidget.h"
#include "videofragment.h"

#include "screenframeviewer.h"
#include "trackrenderer.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSlice>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <atomic>

namespace {

// Marks a frame without a value in a panel row. The expected lists below use it beside ordinary
// numbers, so it must stay distinct from the values the tables hold.
const int gap = GraphicData::gap;

// ffmpeg generates the clip from its own test pattern, so no sample file is needed. The tests
// build on its properties: 160x120 pixels, 25 frames a second, exactly the asked number of frames,
// and a picture that changes from frame to frame. The extension of the path selects the container.
bool makeVideo(const QString &path, int frames)
{
    return testsupport::runFfmpeg(
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-frames:v"),
          QString::number(frames), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path });
}

// A results table beside video: every row a face, happy = row % 100, pose_Rx 0.1.
void writeTable(const QString &video, int rows, const QList<int> &failed = {})
{
    FaceDetectionCSV table(QString {});
    for (int row = 0; row < rows; ++row) {
        table.setValue(row, QStringLiteral("frame"), row);
        // A failed row still gets its happy and pose values. A gap in the panel can therefore come
        // only from the success column, not from a missing number.
        table.setValue(row, QStringLiteral("success"), failed.contains(row) ? 0 : 1);
        // The value repeats after 100 rows: row 42 and row 142 both hold 42. Within a 100-frame
        // clip it equals the frame number, so a shifted or stretched row shows up at once.
        table.setValue(row, QStringLiteral("happy"), row % 100);
        table.setValue(row, QStringLiteral("pose_Rx"), 0.1);
        table.setValue(row, QStringLiteral("pose_Ry"), -0.1);
    }
    // The name is the full video name plus the suffix, as in clip.mp4.sorvex.csv, which is where a
    // tab looks when it opens the video. QVERIFY leaves the function with a plain return on
    // failure, so this helper has to return void.
    QVERIFY(table.save(video + QStringLiteral(".sorvex.csv"), true));
}

// Gives an empty array for a file that cannot be opened as well as for an empty one. Tests take
// the bytes before and after a job to prove that a results file was left untouched.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks a row up by its displayed title, so the name must be in the language in force when the
// rows were built. The pointer belongs to the panel.
const GraphicData *rowNamed(EmotionsPanelWidget *panel, const QString &name)
{
    for (const GraphicData *row : panel->rows())
        if (row->name == name)
            return row;
    // Null means that the panel shows no such row; several tests use this to check that a row is
    // hidden.
    return nullptr;
}

// Presses the default button of the next message box that comes up.
void answerNextMessage(QMessageBox::StandardButton button, QString *text = nullptr)
{
    // Must be armed before the call that opens the box. That call blocks in the box's own event
    // loop, where the zero timer then fires. The text is written through the pointer before the
    // click, so it is ready when the blocking call returns.
    QTimer::singleShot(0, [button, text] {
        // Polls for the active modal widget, as the timer may fire before the box is up. If no
        // message box appears in time, the check fails and leaves the lambda, so the cast below is
        // never used on null.
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    // Filters the events of the watched widget from construction on; an earlier show is not
    // counted. Qt drops the filter by itself when this object is destroyed.
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    // Counting the events catches an overlay that appeared and vanished between two checks, which
    // a look at isVisible() at the end would miss.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        // False passes the event on, so that watching does not change how the widget behaves.
        return false;
    }
};

// A video tab that is told the frame count of its source.
class TabProbe : public BaseAnalysisWidget
{
public:
    using BaseAnalysisWidget::addGraphic;
    using BaseAnalysisWidget::setFrameProvider;
};

// A results table beside video in which every emotion has a value of its own: anger 10,
// disgust 20, fear 30, happy the row number % 100, sadness 5, surprise 7; AU06 83 besides.
void writeEmotionTable(const QString &video, int rows)
{
    FaceDetectionCSV table(QString {});
    // Indexed like emotionKeys, so it needs one entry for each of the emotionCount emotions. The 0
    // in fourth place is a filler for happy, whose value comes from the row number below. The
    // other values all differ, so a chart that mixes up two emotions cannot pass.
    const int fixed[] = { 10, 20, 30, 0, 5, 7 };
    for (int row = 0; row < rows; ++row) {
        table.setValue(row, QStringLiteral("frame"), row);
        table.setValue(row, QStringLiteral("success"), 1);
        for (int e = 0; e < emotionCount; ++e)
            table.setValue(row, emotionKeys[e],
                           e == AfeProcessingThread::happy ? row % 100 : fixed[e]);
        table.setValue(row, QStringLiteral("AU06_n"), 83);
    }
    QVERIFY(table.save(video + QStringLiteral(".sorvex.csv"), true));
}

// Reads the chart in the order of the emotions: set e belongs to emotion e and its single bar is
// value 0. Fractions are cut off by the conversion to int.
QList<int> barValues(BaseAnalysisWidget *tab)
{
    QList<int> values;
    for (int e = 0; e < emotionCount; ++e)
        values << int(tab->barChart()->barSet(e)->at(0));
    return values;
}

// A mouse event of the panel at the frame's column, as the platform delivers it.
void panelMouse(EmotionsPanelWidget *panel, QEvent::Type type, Qt::MouseButton button, int frame)
{
    // Turns a frame into the pixel column where the panel draws it. The extra pixel moves the
    // point off the left edge of the column, where rounding could give the frame before. The panel
    // must have a scale already, or each frame would land on the same column.
    const QPoint pos(int(float(frame) * panel->pixelsPerFrame()) + 1, 60);
    // The buttons argument tells which buttons are still held after the event, so a release
    // reports none while a press or a move reports the dragging button.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, panel->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent delivers at once, so the panel has handled the event when this returns and the
    // caller can check the outcome without waiting.
    QApplication::sendEvent(panel, &event);
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. A slot ending in _data fills
// the table of cases for the slot of the same name, which then runs once for each case. Clips left
// in the shared folder are reused by later cases that find them there.
class TestAnalysisTab final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void maskedFrames_data();
    void maskedFrames();
    void resampling_data();
    void resampling();
    void rowsStandAtTheirFrames_data();
    void rowsStandAtTheirFrames();
    void analysisCutShortShowsItsRows_data();
    void analysisCutShortShowsItsRows();
    void poseRowsInDegrees();
    void rowsFollowTheAuSetting();
    void progressOverlayHiddenUntilStart();
    void recalcThenCancelRestoresFileAndTable_data();
    void recalcThenCancelRestoresFileAndTable();
    void secondRecalcAfterCancel();
    void recalcOfAnUnreadableSourceKeepsTheTable_data();
    void recalcOfAnUnreadableSourceKeepsTheTable();
    void twoFinishedJobsReleasePreviousOnce();
    void jobsOfOthersLeaveTheTabAlone_data();
    void jobsOfOthersLeaveTheTabAlone();
    void otherTabKeepsOutOfARecalculation();
    void fragmentNamesAndTimes();
    void fragmentFlags();
    void exportWritesTickedFragments();
    void exportRefusesFolderNames_data();
    void exportRefusesFolderNames();
    void graphGroupsStoredAndRestored();
    void unknownStoredTitlesFallBackToDefaults();
    void untickingEveryRowPersists();
    void chooserOrderAndClick();
    void chooserWithoutCandidates();
    void chooserTimes();
    void companionsOfAVideo();
    void reopenDropsEarlierCompanions();
    void gazeTableWithAnUndecodableScreenVideo();
    void sourcesWithoutFramesAreRefused_data();
    void sourcesWithoutFramesAreRefused();
    void fragmentsStayInsideTheRows_data();
    void fragmentsStayInsideTheRows();
    void playbackAndStepping();
    void lowAccuracyNotice_data();
    void lowAccuracyNotice();
    void screenViewerFollowsTheFaceVideo();
    void reopenDuringEmotionRecalculation();
    void anotherFileDuringEmotionRecalculation();
    void steppingLandsOnTheFrame_data();
    void steppingLandsOnTheFrame();
    void panelClickLandsOnTheScreenFrame_data();
    void panelClickLandsOnTheScreenFrame();
    void chartsShowTheEmotionsWhateverRowsShow_data();
    void chartsShowTheEmotionsWhateverRowsShow();
    void barChartFollowsPlayback();
    void storedTitlesOfEitherLanguage_data();
    void storedTitlesOfEitherLanguage();
    void barsStandOverTheirNames_data();
    void barsStandOverTheirNames();
    void chooserShowsEveryCandidateWhole();

private:
    // Holds the clips, tables and exports of the whole run and is removed with the object. Because
    // it lasts across tests, a test must not assume that a name is still free or that a results
    // file is absent.
    QTemporaryDir m_dir;
    // The 100-frame clip most tests open. Its results table is removed before each test, the clip
    // itself stays.
    QString m_video;
};

// Runs once before the tests. The language comes first because many checks compare English text.
// The smoothing set here lets the panel rows carry the table's own values, which the tests compare
// number by number. The export path points into the temporary folder so that exports end there.
void TestAnalysisTab::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("en_US"));
    qRegisterMetaType<QList<int>>();
    QVERIFY(m_dir.isValid());
    m_video = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(makeVideo(m_video, 100));
    SorvexSettings::instance()->setGraphicSmoothing(1);
    SorvexSettings::instance()->setExportPath(m_dir.filePath(QStringLiteral("export")));
    SorvexModel::instance();
}

// Runs before each test and each data case, and undoes what an earlier one may have left in the
// settings. Without the removal of the table, a test that needs a video with no results would open
// the previous test's rows.
void TestAnalysisTab::init()
{
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setShowAUsInResults(true);
    settings->setShowPoseAnglesInResults(true);
    // This text names no known row, so the next tab that is created stores the default titles in
    // its place; unknownStoredTitlesFallBackToDefaults() checks that.
    settings->setVisibleHeaders(QStringLiteral("empty"));
    QFile::remove(m_video + QStringLiteral(".sorvex.csv"));
}

void TestAnalysisTab::maskedFrames_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("success");
    QTest::addColumn<QList<int>>("masked");
    // The limit belongs to the good side: success 0.49 masks the 2, while success 0.5 lets the 3
    // through.
    QTest::newRow("below 0.5 is a gap")
        << QList<double> { 1, 2, 3 } << QList<double> { 1, 0.49, 0.5 } << QList<int> { 1, gap, 3 };
    // Tells truncation from rounding down: -2.9 becomes -2, where a floor would give -3.
    QTest::newRow("values truncate toward zero")
        << QList<double> { 2.9, -2.9 } << QList<double> { 1, 1 } << QList<int> { 2, -2 };
    // The success list may be shorter than the values. The 6 has no partner, so it counts as a
    // failed frame instead of being read past the end.
    QTest::newRow("missing success is a gap")
        << QList<double> { 5, 6 } << QList<double> { 1 } << QList<int> { 5, gap };
    // A NaN has no integer value and converting it is undefined in C++, so it has to be caught
    // before the cast even though the frame succeeded.
    QTest::newRow("not a number is a gap")
        << QList<double> { qQNaN() } << QList<double> { 1 } << QList<int> { gap };
}

void TestAnalysisTab::maskedFrames()
{
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, success);
    QFETCH(QList<int>, masked);
    QCOMPARE(BaseAnalysisWidget::maskFailedFrames(values, success), masked);
}

// The numbers 0 to n - 1, so that an element tells the index it was taken from.
static QList<int> counting(int n)
{
    QList<int> list;
    for (int i = 0; i < n; ++i)
        list << i;
    return list;
}

void TestAnalysisTab::resampling_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("expected");
    QList<int> doubled;
    for (int i = 0; i < 10; ++i)
        doubled << i << i;
    QList<int> halved;
    for (int i = 0; i < 20; i += 2)
        halved << i;
    // Output i takes the value at i * rows / count, rounded down. With 10 rows for 20 frames,
    // frame 7 reads 7 * 10 / 20 = 3.5, so row 3, and each row appears twice.
    QTest::newRow("10 rows to 20 frames") << counting(10) << 20 << doubled;
    // The same rule when shrinking: with 20 rows for 10 frames, frame 7 reads row 14, and the odd
    // rows are dropped.
    QTest::newRow("20 rows to 10 frames") << counting(20) << 10 << halved;
    // A count of 0 means that the number of frames is unknown; the rows are then handed back as
    // they are.
    QTest::newRow("frame count 0 keeps the length") << counting(7) << 0 << counting(7);
    QTest::newRow("empty stays empty") << QList<int> {} << 5 << QList<int> {};
}

void TestAnalysisTab::resampling()
{
    QFETCH(QList<int>, values);
    QFETCH(int, count);
    QFETCH(QList<int>, expected);
    QCOMPARE(BaseAnalysisWidget::resample(values, count), expected);
}

void TestAnalysisTab::rowsStandAtTheirFrames_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("30 rows of 100 frames") << 30;
    QTest::newRow("complete table") << 100;
    QTest::newRow("150 rows of 100 frames") << 150;
}

// A results row is the record of its own frame: a partial table is not stretched over the
// video's time line, nor a longer one squeezed into it.
void TestAnalysisTab::rowsStandAtTheirFrames()
{
    QFETCH(int, rows);
    writeTable(m_video, rows, { 5 });
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    QCOMPARE(tab.panel()->frameCount(), 100);
    const GraphicData *happy =
        rowNamed(tab.panel(), emotionDisplayName(AfeProcessingThread::happy));
    QVERIFY(happy);
    // The row never gets shorter than the video or the table: 30 rows give 100 values, 150 rows
    // give 150.
    QCOMPARE(happy->values.size(), qMax(rows, 100));
    for (int frame = 0; frame < happy->values.size(); ++frame) {
        // Frames past the last row are gaps, as is the failed frame 5. With 30 rows frame 29 holds
        // 29 and frame 30 is a gap; with 150 rows index 149 holds 149 % 100 = 49.
        const int expected = frame >= rows || frame == 5 ? gap : frame % 100;
        QCOMPARE(happy->values.at(frame), expected);
    }
}

void TestAnalysisTab::analysisCutShortShowsItsRows_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("cancelled") << QStringLiteral("cancel");
    QTest::newRow("another source opened") << QStringLiteral("other");
    QTest::newRow("fewer frames than the header says") << QStringLiteral("short");
    QTest::newRow("fewer frames than the header says, recalculated") << QStringLiteral("yes");
}

// However the tab's own first analysis ends before the video's end, the tab shows at once the
// rows it has, at their frames, and the notice that a reopening shows.
void TestAnalysisTab::analysisCutShortShowsItsRows()
{
    QFETCH(QString, end);
    // Both of these cases work on the truncated clip and let the job run to its own end. The other
    // two cut a long job short from outside.
    const bool shortVideo = end == QStringLiteral("short") || end == QStringLiteral("yes");
    const QString video = m_dir.filePath(shortVideo ? QStringLiteral("cut-header.mp4")
                                                    : QStringLiteral("long-first.mp4"));
    int frames = 2500;
    if (shortVideo) {
        frames = 400;
        // The header of the whole clip in front, then half of its frames.
        const QString whole = m_dir.filePath(QStringLiteral("whole-header.mp4"));
        if (!QFileInfo::exists(video)) {
            // The faststart flag moves the index of the mp4 to the front of the file. Half the
            // file then still opens and announces 400 frames, although the picture data stops
            // early.
            QVERIFY(testsupport::runFfmpeg(
                { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=160x120:rate=25"), QStringLiteral("-frames:v"),
                  QString::number(frames), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                  QStringLiteral("-movflags"), QStringLiteral("+faststart"), whole }));
            const QByteArray bytes = fileBytes(whole);
            QFile cut(video);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            // Keeps the front half: the whole index, but only part of the frames it lists.
            cut.write(bytes.left(bytes.size() / 2));
        }
    } else if (!QFileInfo::exists(video)) {
        QVERIFY(makeVideo(video, frames));
    }
    // The clip is shared by two data cases, so the table of the earlier case must go before the
    // tab opens the video.
    QFile::remove(video + QStringLiteral(".sorvex.csv"));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    // The spy is set up before any job starts, so that no end of a job can be missed.
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    // The length of the panel comes from what the video announces, also for the truncated clip.
    // This is what later makes the table look incomplete.
    QCOMPARE(tab.panel()->frameCount(), frames);
    if (end == QStringLiteral("yes")) {
        // A partial table, then "Yes" to the offer: the recalculation reads what decodes.
        writeTable(video, 20);
        // Opening again makes the tab read the 20 rows just written. 20 of 400 frames bring up the
        // notice, which is the way to the recalculation.
        QVERIFY(tab.open(video));
        QVERIFY(!tab.lowAccuracyButton()->text().isEmpty());
        answerNextMessage(QMessageBox::Yes);
        tab.onLowAccuracyClicked();
        // The notice goes as soon as the recalculation has started, not when it ends; it has to be
        // set anew if the new table is short as well.
        QVERIFY(tab.lowAccuracyButton()->text().isEmpty());
    } else {
        QVERIFY(tab.lowAccuracyButton()->text().isEmpty());
        QVERIFY(tab.startAnalysis());
    }
    // The sanitized build analyses several times slower.
    const int wait = 20000 * testsupport::slowdown();
    QTRY_VERIFY_WITH_TIMEOUT(tab.progressDialog()->isVisible(), wait);
    VideoAnalysisWidget other;
    if (end == QStringLiteral("cancel")) {
        // Waits for some rows, so that the cut falls in the middle of the pass and the lower limit
        // checked below holds.
        QTRY_VERIFY_WITH_TIMEOUT(tab.table()->count() >= 20, wait);
        tab.progressDialog()->findChild<QPushButton *>()->click();
    } else if (end == QStringLiteral("other")) {
        QTRY_VERIFY_WITH_TIMEOUT(tab.table()->count() >= 20, wait);
        QVERIFY(other.open(m_video));
        // The worker is shared, so the second tab's analysis takes it away from the first and ends
        // that job early.
        QVERIFY(other.startAnalysis());
    }
    if (!shortVideo)
        QTRY_VERIFY_WITH_TIMEOUT(!tab.progressDialog()->isVisible(), wait);
    else
        QVERIFY(testsupport::waitForCount(finished, 1, 120000 * testsupport::slowdown()));
    QTRY_VERIFY_WITH_TIMEOUT(!tab.progressDialog()->isVisible(), wait);
    const int rows = tab.table()->count();
    // The job must have left rows, but fewer than the video announces; otherwise the case did not
    // cut anything short and the checks after it would prove nothing.
    QVERIFY2(rows >= 20 && rows < frames, qPrintable(QString::number(rows)));
    // The file is read back to show that the rows were saved as well as displayed.
    QCOMPARE(FaceDetectionCSV(video + QStringLiteral(".sorvex.csv")).count(), rows);
    // The Russian text is the source string of the translation, so it is the key for the lookup
    // and not the text shown in English.
    QCOMPARE(tab.lowAccuracyButton()->text(),
             QCoreApplication::translate("VideoAnalysisWidget", "Низкая точность данных"));
    const GraphicData *happy =
        rowNamed(tab.panel(), emotionDisplayName(AfeProcessingThread::happy));
    QVERIFY(happy);
    // The row still spans the whole announced length although the table holds fewer rows.
    QCOMPARE(happy->values.size(), frames);
    // The test picture has no face: its rows are gaps as well, so the rows are told by the
    // success column.
    QCOMPARE(tab.table()->doubleValueAt(QStringLiteral("frame"), rows - 1), double(rows - 1));
    // Another source's analysis is left to its own tab.
    if (end == QStringLiteral("other"))
        QTRY_VERIFY_WITH_TIMEOUT(!other.progressDialog()->isVisible(), wait);
}

void TestAnalysisTab::poseRowsInDegrees()
{
    writeTable(m_video, 100, { 3 });
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    const QStringList angles = GraphicsConfigurationWidget::angleTitles();
    const GraphicData *tilt = rowNamed(tab.panel(), angles.at(0));
    const GraphicData *turn = rowNamed(tab.panel(), angles.at(1));
    QVERIFY(tilt && turn);
    // The table holds radians: 0.1 * 180 / pi is 5.73, cut to 5. The -0.1 gives -5.73, which
    // becomes -5 and not -6, since values truncate toward zero.
    QCOMPARE(tilt->values.at(0), 5);
    QCOMPARE(turn->values.at(0), -5);
    QCOMPARE(tilt->suffix, QStringLiteral("º"));
    QCOMPARE(tilt->min, -30);
    // A frame without a face is a gap in every row.
    for (const GraphicData *row : tab.panel()->rows())
        QCOMPARE(row->values.at(3), gap);
    QCOMPARE(rowNamed(tab.panel(), emotionDisplayName(AfeProcessingThread::happy))->values.at(42),
             42);
}

void TestAnalysisTab::rowsFollowTheAuSetting()
{
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    // Counted with the AU rows on, as init() leaves the setting.
    const int all = tab.panel()->rows().size();
    SorvexSettings::instance()->setShowAUsInResults(false);
    // The rows change within the setter call; nothing here runs an event loop in between.
    QCOMPARE(tab.panel()->rows().size(), all - FaceProcessor::auCount);
    SorvexSettings::instance()->setShowAUsInResults(true);
    QCOMPARE(tab.panel()->rows().size(), all);
}

void TestAnalysisTab::progressOverlayHiddenUntilStart()
{
    QWidget parent;
    // Made before its parent is shown. Qt shows such child widgets together with the parent unless
    // they were hidden explicitly, so the overlay has to hide itself on construction.
    ProgressDialog dialog(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QVERIFY(!dialog.isVisible());
    dialog.start();
    QVERIFY(dialog.isVisible());
    dialog.finish();
    QVERIFY(!dialog.isVisible());
}

void TestAnalysisTab::recalcThenCancelRestoresFileAndTable_data()
{
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("at once") << false;
    QTest::newRow("while the pass runs") << true;
}

void TestAnalysisTab::recalcThenCancelRestoresFileAndTable()
{
    QFETCH(bool, whileRunning);
    // Long enough that the pass is still running when the overlay is seen.
    const QString video = m_dir.filePath(QStringLiteral("long-cancel.mp4"));
    if (!QFileInfo::exists(video))
        QVERIFY(makeVideo(video, 2500));
    writeTable(video, 2500);
    const QString results = video + QStringLiteral(".sorvex.csv");
    // Taken after the table was written and before the tab opens it, as the reference for the
    // untouched file.
    const QByteArray before = fileBytes(results);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    FaceDetectionCSV *original = tab.table();
    const QList<int> happy =
        rowNamed(tab.panel(), emotionDisplayName(AfeProcessingThread::happy))->values;
    tab.recalc();
    // recalc() sets the old table aside at once and fills a new one. The old table is kept until
    // the job ends so that a cancel can bring it back.
    QVERIFY(tab.previousTable() == original);
    // Without this wait the click comes before any event has been handled, so the cancel meets a
    // job that may not have begun. With it, the cancel hits a running pass.
    if (whileRunning)
        QTRY_VERIFY(tab.progressDialog()->isVisible());
    tab.progressDialog()->findChild<QPushButton *>()->click();
    // The pointer itself is compared: the cancel must return the same table object, not a copy or
    // a table read again from disk.
    QCOMPARE(tab.table(), original);
    QVERIFY(!tab.previousTable());
    // The renderer learns of the restored table a little later than the tab, so this check polls.
    QTRY_COMPARE(tab.faceViewer()->facePointsRenderer()->table(), original);
    QCOMPARE(rowNamed(tab.panel(), emotionDisplayName(AfeProcessingThread::happy))->values, happy);
    // Nothing of the cancelled pass may reach the restored table or its file.
    QTest::qWait(300);
    QVERIFY(!tab.progressDialog()->isVisible());
    // Rows of the cancelled pass that are still queued could arrive late, so count, values and
    // file are checked after a pause.
    QCOMPARE(tab.table()->count(), 2500);
    QCOMPARE(tab.table()->doubleValueAt(QStringLiteral("happy"), 42), 42.0);
    QCOMPARE(fileBytes(results), before);
}

void TestAnalysisTab::secondRecalcAfterCancel()
{
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    FaceDetectionCSV *original = tab.table();
    tab.recalc();
    tab.progressDialog()->findChild<QPushButton *>()->click();
    QCOMPARE(tab.table(), original);
    // The worker stopped by the cancel starts again, and works on the restored table.
    tab.recalc();
    // The table set aside the second time must again be the original, which shows that the cancel
    // cleared the first recalculation completely.
    QCOMPARE(tab.previousTable(), original);
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The tab lets go of the old table when it handles the end of the job in its own thread, which
    // may be later than the signal seen by the spy.
    QTRY_VERIFY(!tab.previousTable());
    QCOMPARE(tab.table()->count(), 100);
}

void TestAnalysisTab::recalcOfAnUnreadableSourceKeepsTheTable_data()
{
    QTest::addColumn<QByteArray>("replacement");
    QTest::newRow("video gone") << QByteArray();
    QTest::newRow("video no longer decodable") << QByteArray("not a video at all");
}

void TestAnalysisTab::recalcOfAnUnreadableSourceKeepsTheTable()
{
    QFETCH(QByteArray, replacement);
    const QString video = m_dir.filePath(QStringLiteral("going.mp4"));
    // Both data cases use this name, and the earlier one leaves the file missing or broken.
    QFile::remove(video);
    QVERIFY(makeVideo(video, 20));
    writeTable(video, 20);
    const QString results = video + QStringLiteral(".sorvex.csv");
    const QByteArray before = fileBytes(results);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(video));
    FaceDetectionCSV *original = tab.table();
    // The source goes after the tab has opened it, so the tab holds a complete table but can no
    // longer read the frames for a new one.
    QVERIFY(QFile::remove(video));
    // Without a replacement the file simply stays away; otherwise bytes that are no video take its
    // place.
    if (!replacement.isEmpty()) {
        QFile file(video);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(replacement), qint64(replacement.size()));
        file.close();
    }
    QString message;
    answerNextMessage(QMessageBox::Ok, &message);
    tab.recalc();
    // recalc() returns after the box has been answered, so the text is already here. It ends with
    // the path of the source.
    QVERIFY(message.endsWith(video));
    QCOMPARE(tab.table(), original);
    QVERIFY(!tab.previousTable());
    QTRY_COMPARE(tab.faceViewer()->facePointsRenderer()->table(), original);
    // A later job of the tab saves the table it shows: the complete one.
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    // Works on the table the tab shows and ends normally even though no frame can be read. Had the
    // failed recalc() left an empty table in place, this job would save it over the good results.
    tab.recalcAfe();
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The end of the job, posted to the tab before the spy heard it.
    QCoreApplication::processEvents();
    QCOMPARE(tab.table()->count(), 20);
    QCOMPARE(fileBytes(results), before);
}

void TestAnalysisTab::twoFinishedJobsReleasePreviousOnce()
{
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    // A QPointer turns null when its object is deleted, so it can show whether a table was
    // released without touching freed memory.
    QPointer<FaceDetectionCSV> original = tab.table();
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    tab.recalc();
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The first job replaced the table, so its end must delete the one set aside.
    QTRY_VERIFY(original.isNull());
    QPointer<FaceDetectionCSV> second = tab.table();
    // Recalculates the emotions in the table at hand and sets nothing aside, so its end has no
    // table to release. A second release here would hit the table still on show.
    tab.recalcAfe();
    // The spy counts from its creation on, so the second job brings the count to 2.
    QVERIFY(testsupport::waitForCount(finished, 2));
    // Gives queued calls and deferred deletions time to run before the table is declared alive.
    QTest::qWait(100);
    QVERIFY(!second.isNull());
    QCOMPARE(tab.table(), second.data());
    QVERIFY(QFileInfo::exists(m_video + QStringLiteral(".sorvex.csv")));
}

void TestAnalysisTab::jobsOfOthersLeaveTheTabAlone_data()
{
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<bool>("byTab");
    // The four cases combine two questions: whether the job is on this tab's file or another, and
    // whether a tab or the worker itself started it.
    QTest::newRow("another tab analyses another file") << false << true;
    QTest::newRow("the project's pass on another file") << false << false;
    QTest::newRow("another view recalculates the same file") << true << true;
    QTest::newRow("the project's pass on the same file") << true << false;
}

void TestAnalysisTab::jobsOfOthersLeaveTheTabAlone()
{
    QFETCH(bool, sameFile);
    QFETCH(bool, byTab);
    const QString other = m_dir.filePath(QStringLiteral("other.mp4"));
    QFile::remove(other + QStringLiteral(".sorvex.csv"));
    if (!QFileInfo::exists(other))
        QVERIFY(makeVideo(other, 40));
    writeTable(m_video, 100);
    const QString results = m_video + QStringLiteral(".sorvex.csv");
    const QByteArray before = fileBytes(results);
    VideoAnalysisWidget mine;
    mine.show();
    QVERIFY(mine.open(m_video));
    FaceDetectionCSV *table = mine.table();
    // Counts from here on, so any show of the overlay during the other job is noticed, however
    // short.
    ShowCounter overlay(mine.progressDialog());
    const QString source = sameFile ? m_video : other;
    VideoAnalysisWidget theirs;
    theirs.show();
    QVERIFY(theirs.open(source));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    if (byTab && sameFile) {
        theirs.recalc();
    } else if (byTab) {
        QVERIFY(theirs.startAnalysis());
    } else {
        // Stands for a job that no tab asked for: the worker is started if it is idle and given
        // the file directly.
        if (!worker->isWorking())
            worker->initAndStart();
        QVERIFY(worker->openFile(source));
    }
    QVERIFY(testsupport::waitForCount(finished, 1));
    QTest::qWait(200);
    // The tab neither followed the job nor showed it, nor wrote or saved a row of it.
    QCOMPARE(mine.title(), m_video);
    QCOMPARE(overlay.shown, 0);
    QCOMPARE(mine.table(), table);
    QCOMPARE(table->count(), 100);
    QCOMPARE(table->doubleValueAt(QStringLiteral("happy"), 42), 42.0);
    QCOMPARE(table->doubleValueAt(QStringLiteral("success"), 42), 1.0);
    if (byTab) {
        // A recalculation of the shared clip yields its 100 rows again, a first analysis of the
        // other clip 40.
        QCOMPARE(theirs.table()->count(), sameFile ? 100 : 40);
        const FaceDetectionCSV stored(source + QStringLiteral(".sorvex.csv"));
        QCOMPARE(stored.doubleValuesAt(QStringLiteral("happy")),
                 theirs.table()->doubleValuesAt(QStringLiteral("happy")));
    }
    // Only the other tab's recalculation of the same file may rewrite it. In the remaining three
    // cases the file must keep its bytes.
    if (!(byTab && sameFile))
        QCOMPARE(fileBytes(results), before);
}

void TestAnalysisTab::otherTabKeepsOutOfARecalculation()
{
    writeTable(m_video, 100);
    const QString other = m_dir.filePath(QStringLiteral("other-follow.mp4"));
    if (!QFileInfo::exists(other))
        QVERIFY(makeVideo(other, 40));
    VideoAnalysisWidget mine;
    QVERIFY(mine.open(m_video));
    VideoAnalysisWidget theirs;
    QVERIFY(theirs.open(other));
    const QList<double> stored = mine.table()->doubleValuesAt(QStringLiteral("happy"));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    mine.recalcAfe();
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The end of the job, posted to both tabs before the spy heard it.
    QCoreApplication::processEvents();
    // The other tab stays on its own video; the recalculated file is the recalculating tab's.
    QCOMPARE(theirs.title(), other);
    const QList<double> recalculated = mine.table()->doubleValuesAt(QStringLiteral("happy"));
    // The stored values were the ramp 0 to 99, which the test picture does not yield. The
    // difference proves that the pass ran, so that the comparison with the file below means
    // something.
    QVERIFY(recalculated != stored);
    const QString results = m_video + QStringLiteral(".sorvex.csv");
    QCOMPARE(FaceDetectionCSV(results).doubleValuesAt(QStringLiteral("happy")), recalculated);
}

void TestAnalysisTab::fragmentNamesAndTimes()
{
    RenderListWidget list;
    // The arguments are the first frame, the last frame and the frame rate; the rate turns frames
    // into the times shown in the table.
    for (int i = 0; i < 3; ++i)
        list.addFragment(new VideoFragment(10, 40, 25));
    QStringList names;
    for (VideoFragment *fragment : list.fragments())
        names << fragment->name;
    QCOMPARE(names, (QStringList { "Fragment 1", "Fragment 2", "Fragment 3" }));
    list.removeRow(1);
    list.addFragment(new VideoFragment(10, 40, 25));
    // The number goes on counting after a removal. Two fragments are left at this point, yet the
    // new one is 4, so it cannot share a name with Fragment 3.
    QCOMPARE(list.fragments().last()->name, QStringLiteral("Fragment 4"));
    // Column 2 holds the start and column 3 the end, each as time and frame: 10 / 25 is 0.4 s, 40
    // / 25 is 1.6 s.
    QCOMPARE(list.fragmentTable()->item(0, 2)->text(),
             TextHelper::TimeToText(0.4, true) + QStringLiteral(" #10"));
    QCOMPARE(list.fragmentTable()->item(0, 3)->text(),
             TextHelper::TimeToText(1.6, true) + QStringLiteral(" #40"));
    // Editing the name cell writes through to the fragment itself. The time cells are read-only.
    list.fragmentTable()->item(0, 1)->setText(QStringLiteral("intro"));
    QCOMPARE(list.fragments().first()->name, QStringLiteral("intro"));
    QVERIFY(!(list.fragmentTable()->item(0, 2)->flags() & Qt::ItemIsEditable));
}

void TestAnalysisTab::fragmentFlags()
{
    RenderListWidget list;
    list.addFragment(new VideoFragment(0, 5, 25));
    VideoFragment *fragment = list.fragments().first();
    list.checkBox(0, 5)->setChecked(true);
    // The check boxes set separate bits: column 5 stands for 2 and column 4 for 1, so both
    // together give 3. Column 0 is no flag but switches the fragment on or off.
    QCOMPARE(fragment->flags, 2);
    list.checkBox(0, 4)->setChecked(true);
    QCOMPARE(fragment->flags, 3);
    list.checkBox(0, 0)->setChecked(false);
    QVERIFY(!fragment->enabled);
}

void TestAnalysisTab::exportWritesTickedFragments()
{
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(m_video));
    emit tab.requestAddToList(10, 40);
    // Spans a single frame, which is exported as a picture instead of a clip.
    emit tab.requestAddToList(20, 21);
    emit tab.requestAddToList(50, 60);
    QList<VideoFragment *> fragments = tab.renderList()->fragments();
    QCOMPARE(fragments.size(), 3);
    fragments[0]->name = QStringLiteral("intro");
    tab.renderList()->checkBox(2, 0)->setChecked(false);
    // Has to be announced before the export. Qt Test fails the test if the message never comes, so
    // this also proves that the unticked fragment was passed over.
    QTest::ignoreMessage(QtDebugMsg, "Skip fragment \"Fragment 3\"");
    tab.exportFragments(fragments);
    // The export goes into a folder named after the video, with a folder for each fragment whose
    // files bear the fragment's name.
    const QString folder = m_dir.filePath(QStringLiteral("export/clip/"));
    NumericTableCSV csv;
    QVERIFY(csv.load(folder + QStringLiteral("intro/intro.csv")));
    // The table includes both ends, so frames 10 to 40 give 31 rows, while the clip checked below
    // has 40 - 10 = 30 frames.
    QCOMPARE(csv.count(), 31);
    QCOMPARE(csv.doubleValueAt(QStringLiteral("happy"), 0), 10.0);
    cv::VideoCapture video((folder + QStringLiteral("intro/intro.mp4")).toStdString());
    QVERIFY(video.isOpened());
    QCOMPARE(int(video.get(cv::CAP_PROP_FRAME_COUNT)), 30);
    QVERIFY(
        !cv::imread((folder + QStringLiteral("Fragment 2/Fragment 2.png")).toStdString()).empty());
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("Fragment 3")));
}

void TestAnalysisTab::exportRefusesFolderNames_data()
{
    QTest::addColumn<QString>("name");
    // The name of a fragment becomes both a folder and a file name, so separators and dot names
    // would lead out of the export folder. The export has to turn them down before it writes
    // anything.
    QTest::newRow("slash") << QStringLiteral("../../escape");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("dot") << QStringLiteral(".");
}

void TestAnalysisTab::exportRefusesFolderNames()
{
    QFETCH(QString, name);
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    emit tab.requestAddToList(10, 20);
    VideoFragment *fragment = tab.renderList()->fragments().first();
    fragment->name = name;
    // The entries of the temporary folder are listed before and after, so anything written there
    // under an unforeseen name is noticed too.
    const QStringList before =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString message;
    answerNextMessage(QMessageBox::Ok, &message);
    tab.exportFragments({ fragment });
    QVERIFY(message.contains(name));
    const QStringList after = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(after, before);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("escape.csv"))));
}

void TestAnalysisTab::graphGroupsStoredAndRestored()
{
    SorvexSettings *settings = SorvexSettings::instance();
    QString text;
    for (int e = 0; e < emotionCount; ++e)
        text += emotionDisplayName(e) + QLatin1Char(';');
    text += GraphicsConfigurationWidget::eyeTrackingTitles().first() + QLatin1Char(';');
    settings->setVisibleHeaders(text);
    {
        // With both arguments false the eye-tracking and NPD groups are left out: three groups
        // instead of the five further down.
        GraphicsConfigurationWidget dialog(false, false);
        const QList<QCheckBox *> groups = dialog.groupBoxes();
        QCOMPARE(groups.size(), 3);
        // All six emotion titles are stored, so the group shows as fully ticked; the AU and angle
        // groups have none stored.
        QCOMPARE(groups.at(0)->checkState(), Qt::Checked);
        QCOMPARE(groups.at(1)->checkState(), Qt::Unchecked);
        QCOMPARE(groups.at(2)->checkState(), Qt::Unchecked);
        dialog.members(groups.at(0)).first()->setChecked(false);
        QCOMPARE(groups.at(0)->checkState(), Qt::PartiallyChecked);
        dialog.members(groups.at(0)).first()->setChecked(true);
        QCOMPARE(groups.at(0)->checkState(), Qt::Checked);
        // The partial state comes from the members only. A box left tristate would offer it to the
        // user on a click as well.
        QVERIFY(!groups.at(0)->isTristate());
        groups.at(2)->click();
        for (QCheckBox *box : dialog.members(groups.at(2)))
            QVERIFY(box->isChecked());
    }
    const QStringList stored = settings->getVisibleHeaders().split(';', Qt::SkipEmptyParts);
    for (const QString &angle : GraphicsConfigurationWidget::angleTitles())
        QVERIFY(stored.contains(angle));
    // The eye-tracking title stays although its group was not offered.
    QVERIFY(stored.contains(GraphicsConfigurationWidget::eyeTrackingTitles().first()));
    GraphicsConfigurationWidget again(true, true);
    QCOMPARE(again.groupBoxes().size(), 5);
    // The click on the angle group in the first dialog was stored and is read back here. The
    // eye-tracking group has one of its titles stored, so it shows as partial.
    QCOMPARE(again.groupBoxes().at(2)->checkState(), Qt::Checked);
    QCOMPARE(again.groupBoxes().at(3)->checkState(), Qt::PartiallyChecked);
}

void TestAnalysisTab::unknownStoredTitlesFallBackToDefaults()
{
    struct Case
    {
        QString stored;
        bool defaults;
        QStringList kept;
    };
    // The empty text is a choice too: every row unticked.
    for (const Case &c :
         { Case { QStringLiteral("empty"), true, {} },
           Case { QStringLiteral("Angst;Freude;"), true, {} },
           Case { emotionDisplayName(0) + QLatin1Char(';'), false, { emotionDisplayName(0) } },
           Case { QString(), false, {} } }) {
        SorvexSettings::instance()->setVisibleHeaders(c.stored);
        // Creating the tab is enough to bring the setting in order; no video is opened. The
        // setting is therefore read back after this line.
        VideoAnalysisWidget tab;
        const QStringList stored =
            SorvexSettings::instance()->getVisibleHeaders().split(';', Qt::SkipEmptyParts);
        if (c.defaults) {
            QCOMPARE(stored, VideoAnalysisWidget::defaultTitles());
            // The defaults leave out the NPD rows, which show once the user ticks them.
            QVERIFY(!stored.contains(GraphicsConfigurationWidget::npdTitles().first()));
        } else {
            QCOMPARE(stored, c.kept);
        }
    }
}

void TestAnalysisTab::untickingEveryRowPersists()
{
    SorvexSettings *settings = SorvexSettings::instance();
    writeTable(m_video, 100);
    {
        // The first tab stores the default rows; the dialog then unticks every group.
        VideoAnalysisWidget first;
        QVERIFY(first.open(m_video));
        QVERIFY(!first.panel()->rows().isEmpty());
        // Both optional groups are offered here, because titles of a group that is not offered
        // stay stored and the text would not become empty.
        GraphicsConfigurationWidget dialog(true, true);
        for (QCheckBox *group : dialog.groupBoxes())
            group->setCheckState(Qt::Unchecked);
    }
    QCOMPARE(settings->getVisibleHeaders(), QString());
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    // An empty choice must survive a new tab. Treating it as a missing setting would bring the
    // default rows back.
    QVERIFY(tab.panel()->rows().isEmpty());
    QCOMPARE(settings->getVisibleHeaders(), QString());
}

void TestAnalysisTab::chooserOrderAndClick()
{
    const QString video = m_dir.filePath(QStringLiteral("long.mp4"));
    QVERIFY(makeVideo(video, 320));
    FaceDetectionCSV table(QString {});
    for (int row = 0; row < 320; ++row) {
        // Three rows have a face and the rest count as failed, so exactly these can become
        // candidates.
        const bool quiet = row == 12 || row == 45 || row == 300;
        table.setValue(row, QStringLiteral("frame"), row);
        table.setValue(row, QStringLiteral("success"), quiet ? 1 : 0);
        for (int i = 0; i < 68; ++i) {
            // The 68 points run from (20, 10) to (87, 77), inside the 160x120 picture, so a face
            // area can be cut out around them.
            table.setValue(row, QStringLiteral("x%1").arg(i), 20 + i);
            table.setValue(row, QStringLiteral("y%1").arg(i), 10 + i);
        }
    }
    QVERIFY(table.save(video + QStringLiteral(".sorvex.csv"), true));
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    QStringList order;
    // The timer fires inside the dialog's own event loop. The reference to order stays valid
    // because showBestNeutralFrames() does not return before the dialog closes.
    QTimer::singleShot(0, [&order] {
        QTRY_VERIFY(qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget());
        for (QPushButton *button : dialog->buttons())
            order << button->findChild<QWidget *>()->toolTip().section('\n', 0, 0);
        dialog->buttons().at(1)->click();
    });
    tab.showBestNeutralFrames();
    // The order is by frame number. Sorted as text, #300 would come before #45.
    QCOMPARE(order, (QStringList { "#12", "#45", "#300" }));
    const QString stored = m_dir.filePath(QStringLiteral("long_neutralFace.png"));
    // The picture is written some time after the choice, so its file is waited for.
    QTRY_VERIFY(QFileInfo::exists(stored));
    QCOMPARE(tab.neutralFaceWidget()->caption(), QStringLiteral("Neutral frame"));
    // The stored face is frame 45 (the testsrc picture changes every frame).
    ExactFrameReader reader(video);
    cv::Mat expected;
    QVERIFY(reader.read(45, expected));
    const cv::Mat face = cv::imread(stored.toStdString());
    QCOMPARE(face.cols, expected.cols);
    cv::Mat other;
    QVERIFY(reader.read(44, other));
    // The two distances are compared instead of asking for equal pixels: the stored face has to be
    // nearer to frame 45 than to its neighbour 44, which reveals a choice that is one frame off.
    QVERIFY(cv::norm(face, expected, cv::NORM_L1) < cv::norm(face, other, cv::NORM_L1));
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    // Choosing a neutral frame sets off a job on the shared worker. Waiting for its end keeps it
    // from running into the next test.
    QVERIFY(testsupport::waitForCount(finished, 1));
}

void TestAnalysisTab::chooserWithoutCandidates()
{
    writeTable(m_video, 100);
    FaceDetectionCSV table(m_video + QStringLiteral(".sorvex.csv"));
    for (int row = 0; row < 100; ++row)
        table.setValue(row, QStringLiteral("pose_Ry"), 1.0);
    QVERIFY(table.save(m_video + QStringLiteral(".sorvex.csv"), true));
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    QString message;
    answerNextMessage(QMessageBox::Ok, &message);
    tab.showBestNeutralFrames();
    QCOMPARE(message,
             QStringLiteral("No good frames. Please choose the neutral frame by yourself"));
}

void TestAnalysisTab::chooserTimes()
{
    NeutralFrameCandidate candidate;
    candidate.frame = 50;
    for (int i = 0; i < FaceProcessor::auCount; ++i)
        candidate.auValues << 1;
    const QStringList lines = BestNeutralFramesDialog::describe(candidate, 25).split('\n');
    QCOMPARE(lines.at(0), QStringLiteral("#50"));
    // Frame 50 at 25 frames a second is 50 / 25 = 2.0 s.
    QCOMPARE(lines.at(1), TextHelper::TimeToText(2.0, true));
    QCOMPARE(lines.at(2), QString());
    QCOMPARE(lines.at(3), QStringLiteral("X: 0"));
    NeutralFaceWidget preview;
    QCOMPARE(preview.caption(), QStringLiteral("No neutral frame chosen"));
}

// A recording: face video, screen video "_1", eye-tracking table and NPD table.
static void makeRecording(const QString &video, int frames, int screenFrames)
{
    QVERIFY(makeVideo(video, frames));
    const QFileInfo info(video);
    QVERIFY(
        makeVideo(info.absolutePath() + "/" + info.completeBaseName() + "_1.mp4", screenFrames));
    NumericTableCSV eye;
    NumericTableCSV npd;
    // Both tables get 50 rows whatever the length of the video, so their rows have to be fitted to
    // its frames.
    for (int row = 0; row < 50; ++row) {
        eye.setValue(row, QStringLiteral("X_px"), row);
        eye.setValue(row, QStringLiteral("Y_px"), 2 * row);
        eye.setValue(row, QStringLiteral("Timestamp"), row * 40);
        eye.setValue(row, QStringLiteral("L_Pupil_mm"), 3);
        eye.setValue(row, QStringLiteral("R_Pupil_mm"), 4);
        npd.setValue(row, QStringLiteral("concentration"), row);
        npd.setValue(row, QStringLiteral("meditation"), 100 - row);
    }
    QVERIFY(eye.save(video + QStringLiteral("_et.csv")));
    QVERIFY(npd.save(info.absolutePath() + "/" + info.completeBaseName() + ".npd"));
    writeTable(video, frames);
}

void TestAnalysisTab::companionsOfAVideo()
{
    const QString video = m_dir.filePath(QStringLiteral("rec.mp4"));
    makeRecording(video, 20, 10);
    SorvexSettings::instance()->setPlume(5);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    QVERIFY(tab.eyeTable() && tab.npdTable());
    QVERIFY(tab.screenViewer()->isVisible());
    QCOMPARE(tab.screenFrameCount(), 10);
    const QStringList eye = GraphicsConfigurationWidget::eyeTrackingTitles();
    const GraphicData *gaze = rowNamed(tab.panel(), eye.first());
    QVERIFY(gaze);
    // The 50 gaze rows have been brought to the 20 frames of the face video.
    QCOMPARE(gaze->values.size(), 20);
    // The scale of the horizontal gaze row ends at the width of the screen video, 160 pixels.
    QCOMPARE(gaze->max, 160);
    // The NPD rows stay hidden until ticked.
    QVERIFY(!rowNamed(tab.panel(), GraphicsConfigurationWidget::npdTitles().first()));
    // Plume 5 at 25 fps: a trail of 125 rows; Plume 1 gives the minimum of 10.
    QTRY_COMPARE(tab.screenViewer()->trackRenderer()->trailLength(), 125);
    SorvexSettings::instance()->setPlume(1);
    QTRY_COMPARE(tab.screenViewer()->trackRenderer()->trailLength(), 25);
}

void TestAnalysisTab::reopenDropsEarlierCompanions()
{
    const QString video = m_dir.filePath(QStringLiteral("rec2.mp4"));
    makeRecording(video, 20, 10);
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    QVERIFY(tab.eyeTable());
    // The second video has no companions, so whatever the first one brought along has to go:
    // tables, viewer, track and rows.
    QVERIFY(tab.open(m_video));
    QVERIFY(!tab.eyeTable());
    QVERIFY(!tab.npdTable());
    QVERIFY(!tab.screenViewer()->isVisible());
    QVERIFY(!tab.screenViewer()->trackRenderer());
    QVERIFY(!rowNamed(tab.panel(), GraphicsConfigurationWidget::eyeTrackingTitles().first()));
    // The earlier video's Plume link is gone: a change reaches no overlay and breaks nothing.
    SorvexSettings::instance()->setPlume(7);
    QVERIFY(!tab.screenViewer()->trackRenderer());
}

void TestAnalysisTab::gazeTableWithAnUndecodableScreenVideo()
{
    const QString video = m_dir.filePath(QStringLiteral("rec3.mp4"));
    makeRecording(video, 20, 10);
    const QString screen = m_dir.filePath(QStringLiteral("rec3_1.mp4"));
    QFile file(screen);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not a video\n");
    file.close();
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    // The viewer appears because the screen file exists, even though nothing in it can be decoded.
    QVERIFY(tab.screenViewer()->isVisible());
    // With no screen frames there is no position to map to, so code that converts face frames to
    // screen frames must cope with 0.
    QCOMPARE(tab.screenFrameCount(), 0);
    QVERIFY(tab.eyeTable());
    QVERIFY(tab.screenViewer()->trackRenderer());
    for (const QString &title : GraphicsConfigurationWidget::eyeTrackingTitles())
        QVERIFY2(rowNamed(tab.panel(), title), qPrintable(title));
    // Without screen frames nothing is fetched for it, and stepping goes on.
    tab.seek(5);
    // Stepping and choosing in the panel reach the screen viewer by separate ways, so both are
    // tried without screen frames.
    tab.panel()->setSelectedIndex(7);
    QTRY_VERIFY(!tab.faceViewer()->isFetching());
}

void TestAnalysisTab::sourcesWithoutFramesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text named mp4") << QStringLiteral("notes.mp4") << QByteArray("not a video\n");
    QTest::newRow("empty avi") << QStringLiteral("empty.avi") << QByteArray();
    QTest::newRow("empty folder") << QStringLiteral("nothing") << QByteArray();
    QTest::newRow("missing file") << QStringLiteral("absent.mp4") << QByteArray();
}

void TestAnalysisTab::sourcesWithoutFramesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("refused/") + name);
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("refused"))));
    // The name decides what is set up: one with a dot becomes a file with the given bytes, one
    // without becomes a folder, and absent.mp4 is not created.
    if (name.contains(QLatin1Char('.')) && !name.startsWith(QLatin1String("absent"))) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    } else if (!name.contains(QLatin1Char('.'))) {
        QVERIFY(QDir().mkpath(path));
    }
    AfeProcessingThread *worker = SorvexModel::processingThread();
    // Puts a known file into the worker, so that the check after the refused open() can tell
    // whether the tab touched it.
    worker->setFile(m_video);
    VideoAnalysisWidget tab;
    QVERIFY(!tab.open(path));
    // The shared worker, which may be analysing for another tab, has not heard of it.
    QCOMPARE(worker->currentFile(), m_video);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".sorvex.csv")));
    // The refused tab's fragment list still takes the whole video; its export writes nothing.
    tab.addWholeVideoToList();
    QCOMPARE(tab.renderList()->fragments().size(), 1);
    const QString exported =
        m_dir.filePath(QStringLiteral("export/") + QFileInfo(path).completeBaseName());
    tab.exportFragments(tab.renderList()->fragments());
    QVERIFY(!QFileInfo::exists(exported));
}

void TestAnalysisTab::fragmentsStayInsideTheRows_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // The ends may be set in either order; the fragment runs from the smaller to the larger.
    QTest::newRow("interval 40 to 10") << 40 << 10 << 10 << 40;
    // A fragment must not be empty, so a single frame is widened backwards: 7 to 7 becomes 6 to 7.
    // At frame 0 there is no room for that, and the end moves to 1 instead.
    QTest::newRow("one frame at 7") << 7 << 7 << 6 << 7;
    QTest::newRow("one frame at 0") << 0 << 0 << 0 << 1;
    // A negative start tells the test to set no interval. The fragment then ends at 100, the
    // number of frames, not at the last index 99.
    QTest::newRow("no interval: the whole video") << -1 << -1 << 0 << 100;
}

void TestAnalysisTab::fragmentsStayInsideTheRows()
{
    QFETCH(int, from);
    QFETCH(int, to);
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    EmotionsPanelWidget *panel = tab.panel();
    if (from >= 0) {
        panel->setSelectedIndex(from);
        panel->setIntervalStartToSelected();
        panel->setSelectedIndex(to);
        panel->setIntervalEndToSelected();
        tab.addSelectionToList();
    } else {
        tab.addWholeVideoToList();
    }
    const VideoFragment *fragment = tab.renderList()->fragments().first();
    // QTEST compares with the column of that name in the current data case, so the expected values
    // need no QFETCH.
    QTEST(fragment->start, "start");
    QTEST(fragment->end, "end");
}

void TestAnalysisTab::playbackAndStepping()
{
    writeTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    tab.onPlay();
    QVERIFY(tab.playTimer()->isActive());
    QCOMPARE(tab.playTimer()->interval(), 41);
    tab.onPause();
    tab.onPrev();
    // Stepping back from the first frame stays there instead of asking for frame -1.
    QCOMPARE(tab.faceViewer()->requestedPosition(), 0);
    tab.seek(99);
    tab.onPlay();
    tab.onNext();
    // Likewise at the end: 99 is the last of 100 frames, and a step beyond it also stops the
    // playback.
    QCOMPARE(tab.faceViewer()->requestedPosition(), 99);
    QVERIFY(!tab.playTimer()->isActive());
    tab.seek(42);
    QCOMPARE(tab.panel()->selectedIndex(), 42);
}

void TestAnalysisTab::lowAccuracyNotice_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("notice");
    QTest::newRow("half the frames") << 50 << true;
    // A video without results was never analysed, so there is nothing to call incomplete.
    QTest::newRow("empty table") << 0 << false;
    QTest::newRow("complete table") << 100 << false;
}

void TestAnalysisTab::lowAccuracyNotice()
{
    QFETCH(int, rows);
    QFETCH(bool, notice);
    // With no rows, no file is written; init() has removed any older one.
    if (rows > 0)
        writeTable(m_video, rows);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    QCOMPARE(!tab.lowAccuracyButton()->text().isEmpty(), notice);
    if (notice) {
        answerNextMessage(QMessageBox::No);
        tab.onLowAccuracyClicked();
        QVERIFY(!tab.lowAccuracyButton()->text().isEmpty());
    }
}

void TestAnalysisTab::screenViewerFollowsTheFaceVideo()
{
    const QString video = m_dir.filePath(QStringLiteral("rec3.mp4"));
    makeRecording(video, 100, 50);
    VideoAnalysisWidget tab;
    tab.show();
    QVERIFY(tab.open(video));
    // Stepping rounds the screen frame down, a click in the panel rounds it up.
    tab.seek(3);
    // 100 face frames over 50 screen frames put frame 3 at 3 * 50 / 100 = 1.5, which becomes 1
    // here and 2 for the choice in the panel.
    QCOMPARE(tab.screenViewer()->requestedPosition(), 1);
    // seek() has already moved the panel to 3. Going to 0 first makes the next call a real change
    // of index.
    tab.panel()->setSelectedIndex(0);
    tab.panel()->setSelectedIndex(3);
    QCOMPARE(tab.screenViewer()->requestedPosition(), 2);
}

void TestAnalysisTab::reopenDuringEmotionRecalculation()
{
    // Long enough that the pass is still running when the tab reopens.
    const QString video = m_dir.filePath(QStringLiteral("long-cancel.mp4"));
    if (!QFileInfo::exists(video))
        QVERIFY(makeVideo(video, 2500));
    writeTable(video, 2500);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(video));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    // Holds one permit for each row the pass has handled, so the test can wait until it is under
    // way. The counters are atomic because the worker and the test both reach them.
    QSemaphore rows;
    std::atomic<bool> reopened { false };
    std::atomic<int> rowsAfterReopen { 0 };
    worker->setRecalcProbe([&](int, const cv::Mat &) {
        if (reopened)
            ++rowsAfterReopen;
        rows.release();
    });
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    tab.recalcAfe();
    // From here on at least one row is done and nearly 2500 are left, so the reopening falls in
    // the middle of the pass.
    QVERIFY(rows.tryAcquire(1, 60000));
    QPointer<FaceDetectionCSV> recalculated = tab.table();
    // The reopen releases the table under recalculation: the pass must let go of it.
    QVERIFY(tab.open(video));
    // Set once open() has returned. Any row handled later counts against the test, since the pass
    // would be writing to a table that is being released.
    reopened = true;
    QTRY_VERIFY(recalculated.isNull());
    // A pass that is broken off still reports its end, and does so once.
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 60000);
    // The probe refers to local variables of this test, so it must be taken off the worker before
    // they go out of scope.
    worker->setRecalcProbe({});
    QCOMPARE(rowsAfterReopen.load(), 0);
    QCOMPARE(tab.table()->count(), 2500);
}

void TestAnalysisTab::anotherFileDuringEmotionRecalculation()
{
    const QString video = m_dir.filePath(QStringLiteral("long-cancel.mp4"));
    if (!QFileInfo::exists(video))
        QVERIFY(makeVideo(video, 2500));
    writeTable(video, 2500);
    const QString other = m_dir.filePath(QStringLiteral("other-recalc.mp4"));
    // Made anew and without a results table beside it. Its 40 frames differ from the 2500 of the
    // video under recalculation.
    QVERIFY(makeVideo(other, 40));
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(video));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSemaphore rows;
    std::atomic<bool> switched { false };
    std::atomic<int> rowsAfterSwitch { 0 };
    worker->setRecalcProbe([&](int, const cv::Mat &) {
        if (switched)
            ++rowsAfterSwitch;
        rows.release();
    });
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    tab.recalcAfe();
    QVERIFY(rows.tryAcquire(1, 60000));
    // A second tab makes its own video the worker's current file: the frames read from now
    // on are not the first video's.
    VideoAnalysisWidget second;
    QVERIFY(second.open(other));
    // Opening the second video must have stopped the pass by now. Otherwise it would combine rows
    // of the first table with frames of the second video.
    switched = true;
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 60000);
    worker->setRecalcProbe({});
    QCOMPARE(rowsAfterSwitch.load(), 0);
}

void TestAnalysisTab::steppingLandsOnTheFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("screenFrame");
    // 100 frames over a 50-frame screen video.
    QTest::newRow("frame 29") << 29 << 14;
    QTest::newRow("frame 57") << 57 << 28;
    // The exact result is 29. Computed as 58 / 100.0 * 50 in doubles it falls just below and would
    // truncate to 28.
    QTest::newRow("frame 58") << 58 << 29;
    // 49.5 rounds down to 49, the last of the 50 screen frames; rounding up would point past the
    // end.
    QTest::newRow("last frame") << 99 << 49;
}

void TestAnalysisTab::steppingLandsOnTheFrame()
{
    QFETCH(int, frame);
    QFETCH(int, screenFrame);
    const QString video = m_dir.filePath(QStringLiteral("rec4.mp4"));
    // The recording is made by the first case that needs it and shared with the test of clicks in
    // the panel.
    if (!QFileInfo::exists(video))
        makeRecording(video, 100, 50);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(video));
    tab.seek(frame);
    QCOMPARE(tab.faceViewer()->requestedPosition(), frame);
    QCOMPARE(tab.panel()->selectedIndex(), frame);
    QCOMPARE(tab.screenViewer()->requestedPosition(), screenFrame);
}

void TestAnalysisTab::panelClickLandsOnTheScreenFrame_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("screenFrame");
    // A choice in the panel rounds up, which makes whole results the hard ones: 14 / 100.0 * 50
    // lies just above 7 in doubles and would become 8. Index 56 sets the same trap at 28.
    QTest::newRow("index 14") << 14 << 7;
    // A true half: 7.5 goes up to 8.
    QTest::newRow("index 15") << 15 << 8;
    QTest::newRow("index 56") << 56 << 28;
}

void TestAnalysisTab::panelClickLandsOnTheScreenFrame()
{
    QFETCH(int, index);
    QFETCH(int, screenFrame);
    const QString video = m_dir.filePath(QStringLiteral("rec4.mp4"));
    if (!QFileInfo::exists(video))
        makeRecording(video, 100, 50);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(video));
    tab.panel()->setSelectedIndex(index);
    QCOMPARE(tab.screenViewer()->requestedPosition(), screenFrame);
}

void TestAnalysisTab::chartsShowTheEmotionsWhateverRowsShow_data()
{
    QTest::addColumn<QStringList>("hidden");
    QStringList emotions;
    for (int e = 0; e < emotionCount; ++e)
        emotions << emotionDisplayName(e);
    QTest::newRow("every row") << QStringList();
    QTest::newRow("anger hidden") << QStringList { emotionDisplayName(0) };
    QTest::newRow("sadness and fear hidden")
        << QStringList { emotionDisplayName(2), emotionDisplayName(4) };
    QTest::newRow("no emotion row") << emotions;
}

// The charts show the six emotions of the table, not the first six rows of the panel.
void TestAnalysisTab::chartsShowTheEmotionsWhateverRowsShow()
{
    QFETCH(QStringList, hidden);
    writeEmotionTable(m_video, 100);
    VideoAnalysisWidget tab;
    tab.resize(1200, 800);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(tab.open(m_video));
    QSet<QString> headers = tab.visibleHeaders();
    for (const QString &title : hidden)
        headers.remove(title);
    // The set is replaced on the tab alone, and the rows follow when rebuildGraphs() is called.
    tab.setVisibleHeaders(headers);
    tab.rebuildGraphs();
    // Makes sure that the title was really hidden; otherwise the chart checks below would pass
    // without testing anything.
    QCOMPARE(rowNamed(tab.panel(), emotionDisplayName(0)) != nullptr,
             !hidden.contains(emotionDisplayName(0)));

    tab.panel()->setSelectedIndex(42, true);
    // The same six values are expected in all the cases, with row 42 giving happy its 42. A chart
    // fed from the first panel rows would show other numbers as soon as an emotion is hidden.
    QCOMPARE(barValues(&tab), (QList<int> { 10, 20, 30, 42, 5, 7 }));

    // An interval of frames 10 to 19 by a right drag: happy averages 14.
    // The frame axis has its scale once the panel has been painted.
    QTRY_VERIFY(tab.panel()->pixelsPerFrame() > 0);
    panelMouse(tab.panel(), QEvent::MouseButtonPress, Qt::RightButton, 10);
    panelMouse(tab.panel(), QEvent::MouseMove, Qt::RightButton, 20);
    panelMouse(tab.panel(), QEvent::MouseButtonRelease, Qt::RightButton, 20);
    QCOMPARE(tab.panel()->intervalStart(), 10);
    QCOMPARE(tab.panel()->intervalEnd(), 20);
    QVERIFY(tab.pieView()->isVisibleTo(&tab));
    QList<int> slices;
    for (int e = 0; e < emotionCount; ++e)
        slices << int(tab.pieChart()->slice(e)->value());
    // The end of the interval is left out: 10 to 19 average 14.5, cut to 14, while counting frame
    // 20 would give 15. The slices add up to 86, so the label of happy is 14 * 100 / 86 = 16.3,
    // shown as 16%.
    QCOMPARE(slices, (QList<int> { 10, 20, 30, 14, 5, 7 }));
    // 10 * 100 / 86 and so on.
    QCOMPARE(tab.pieChart()->slice(3)->label(), QStringLiteral("16%"));
}

// Playing and stepping keep the panel quiet, but the bar chart shows the frame reached.
void TestAnalysisTab::barChartFollowsPlayback()
{
    writeEmotionTable(m_video, 100);
    VideoAnalysisWidget tab;
    QVERIFY(tab.open(m_video));
    QCOMPARE(barValues(&tab).at(AfeProcessingThread::happy), 0);
    tab.seek(42);
    QCOMPARE(tab.panel()->selectedIndex(), 42);
    QCOMPARE(barValues(&tab), (QList<int> { 10, 20, 30, 42, 5, 7 }));
    tab.onNext();
    QCOMPARE(barValues(&tab).at(AfeProcessingThread::happy), 43);
    tab.onPrev();
    tab.onPrev();
    QCOMPARE(barValues(&tab).at(AfeProcessingThread::happy), 41);
    // Playing and stepping select no interval, so there is nothing for the pie chart to sum up and
    // it stays hidden.
    QVERIFY(!tab.pieView()->isVisibleTo(&tab));
}

void TestAnalysisTab::storedTitlesOfEitherLanguage_data()
{
    QTest::addColumn<QString>("storedIn");
    QTest::addColumn<QString>("readIn");
    QTest::newRow("Russian read in English") << "ru_RU"
                                             << "en_US";
    QTest::newRow("English read in Russian") << "en_US"
                                             << "ru_RU";
    QTest::newRow("the same language") << "en_US"
                                       << "en_US";
}

// A title stored in the other language reads as its counterpart: the same rows show after a
// change of language, and the stored text keeps its form.
void TestAnalysisTab::storedTitlesOfEitherLanguage()
{
    QFETCH(QString, storedIn);
    QFETCH(QString, readIn);
    const QString au = FaceProcessor::AUNames().firstKey();
    // Gives the titles in whatever language is set at the moment of the call. Called once before
    // and once after the switch, it yields two lists in which the same index means the same row.
    const auto titles = [&au] {
        QStringList list { emotionDisplayName(AfeProcessingThread::anger),
                           emotionDisplayName(AfeProcessingThread::happy) };
        list << GraphicsConfigurationWidget::angleTitles().first()
             << GraphicsConfigurationWidget::eyeTrackingTitles().first()
             << GraphicsConfigurationWidget::npdTitles().first();
        list << au + QLatin1Char(' ') +
                FaceProcessor::AUDescriptions().value(FaceProcessor::AUNames().value(au));
        return list;
    };
    QVERIFY(LanguageContext::setLanguage(storedIn));
    QString text;
    for (const QString &title : titles())
        text += title + QLatin1Char(';');
    QVERIFY(LanguageContext::setLanguage(readIn));
    const QStringList expected = titles();
    SorvexSettings::instance()->setVisibleHeaders(text);
    const QSet<QString> read = GraphicsConfigurationWidget::currentTitles(text);
    // Compared as sets, since the order of the stored titles does not matter.
    QCOMPARE(read, QSet<QString>(expected.begin(), expected.end()));

    writeEmotionTable(m_video, 100);
    {
        VideoAnalysisWidget tab;
        QVERIFY(tab.open(m_video));
        QStringList rows;
        for (const GraphicData *row : tab.panel()->rows())
            rows << row->name;
        // Emotion rows first, then the AU rows, then the angles.
        QCOMPARE(rows,
                 (QStringList { expected.at(0), expected.at(1), expected.at(5), expected.at(2) }));
        GraphicsConfigurationWidget dialog(true, true);
        QCOMPARE(dialog.visibleHeaders(), read);
    }
    // The tab and the dialog are gone by now, and the tests that follow compare English text
    // again.
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

void TestAnalysisTab::barsStandOverTheirNames_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    // The names differ in width between the languages and the chart is stretched with the window,
    // so a match in one language or at one size says little about the others.
    for (const QString &language : { QStringLiteral("ru_RU"), QStringLiteral("en_US") }) {
        for (const QSize &size : { QSize(900, 700), QSize(1300, 800), QSize(1900, 1000) }) {
            const QString name =
                QStringLiteral("%1 %2x%3").arg(language).arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(name)) << language << size;
        }
    }
}

// Each bar of the bar chart stands over the name of its emotion.
void TestAnalysisTab::barsStandOverTheirNames()
{
    QFETCH(QString, language);
    QFETCH(QSize, size);
    QVERIFY(LanguageContext::setLanguage(language));
    writeEmotionTable(m_video, 100);
    {
        VideoAnalysisWidget tab;
        tab.resize(size);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QVERIFY(tab.open(m_video));
        // Frame 90 gives happy a tall bar. At frame 0 its value is 0 and there would be no bar to
        // find.
        tab.panel()->setSelectedIndex(90, true);
        QTest::qWait(100);
        QtCharts::QChartView *view = tab.barView();
        const QImage image = view->grab().toImage();
        for (int e = 0; e < emotionCount; ++e) {
            // Starting values that any hit replaces. If the colour is not found, right stays at -1
            // and the check below names the emotion.
            int left = image.width();
            int right = -1;
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    // The bar is found by its exact colour. One hit settles the column, so the
                    // rest of it is skipped.
                    if (image.pixelColor(x, y) == emotionColors[e]) {
                        left = qMin(left, x);
                        right = qMax(right, x);
                        break;
                    }
                }
            }
            QVERIFY2(right >= 0, qPrintable(emotionKeys[e]));
            QLabel *name = nullptr;
            for (QLabel *label : tab.findChildren<QLabel *>())
                if (label->text() == emotionDisplayName(e))
                    name = label;
            QVERIFY(name);
            // The label and the chart have different parents. Both positions are mapped to the tab
            // and subtracted, which gives the middle of the name in the coordinates of the chart
            // picture.
            const int centre =
                name->mapTo(&tab, name->rect().center()).x() - view->mapTo(&tab, QPoint()).x();
            QVERIFY2(centre >= left && centre <= right,
                     qPrintable(QStringLiteral("%1: name at %2, bar %3..%4")
                                    .arg(emotionKeys[e])
                                    .arg(centre)
                                    .arg(left)
                                    .arg(right)));
        }
    }
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

// With the program's style sheet, each candidate shows whole, side by side with the others.
void TestAnalysisTab::chooserShowsEveryCandidateWhole()
{
    QFile css(QStringLiteral(":/style.css"));
    QVERIFY(css.open(QIODevice::ReadOnly));
    // Applies to the whole application, so it is taken off again at the end; otherwise later
    // widgets would be laid out with it.
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    QMap<int, NeutralFrameCandidate> candidates;
    for (int frame : { 5, 30, 60, 90 }) {
        NeutralFrameCandidate candidate;
        candidate.frame = frame;
        // The square reaches to (100, 90) and so lies within the 160x120 picture.
        candidate.face = QRect(20, 10, 80, 80);
        candidates.insert(frame, candidate);
    }
    // The dialog gets a pointer to the reader and loads its pictures through it, so the reader is
    // declared outside the block and outlives the dialog.
    ExactFrameReader reader(m_video);
    {
        BestNeutralFramesDialog dialog(candidates, &reader, 25);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The pictures arrive after the dialog is shown; the checks for a picture in each button
        // have to wait for the last one.
        QTRY_COMPARE(dialog.picturesPending(), 0);
        const QList<QPushButton *> buttons = dialog.buttons();
        QCOMPARE(buttons.size(), 4);
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *button = buttons.at(i);
            QCOMPARE(button->size(), QSize(100, 100));
            // The visible region shrinks where a widget is clipped by its parent or covered by a
            // neighbour. Equal rectangles mean that the whole button can be seen.
            QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
            if (i > 0)
                QVERIFY(button->x() >= buttons.at(i - 1)->x() + 100);
            auto *picture = button->findChild<KImageViewer *>();
            QVERIFY(picture && !picture->image().isNull());
            QCOMPARE(picture->size(), QSize(100, 100));
        }
    }
    qApp->setStyleSheet(QString());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAnalysisTab)
#include "tst_analysistab.moc"
