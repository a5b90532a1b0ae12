/*
 * Checks how the frame viewers fetch frames in the background, which table row their overlays
 * draw, and what happens when positions, tables or the viewer itself change during a fetch.
 * GatedProvider can hold a fetch at a chosen index, RowRecorder notes the rows it is told to draw,
 * and landmarkTable() encodes the row number in each cell, so a test can tell exactly what was
 * read. FrameViewer scales a position to the length of the table, whereas FaceFrameViewer takes
 * row r for frame r. Results arrive asynchronously, hence the waiting checks.
 */
#include "afeprocessingthread.h"
#include "analyticsrenderer.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "graphicdata.h"
#include "imageholder.h"
#include "imageprovider.h"
#include "numerictablecsv.h"
#include "screenframeviewer.h"
#include "sorvexsettings.h"
#include "testsupport.h"
#include "trackrenderer.h"
#include "videoimageprovider.h"

#include <QMenu>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

namespace {

// Frames of a made-up source that can hold a fetch of one index until released.
class GatedProvider : public ImageProvider
{
public:
    // Takes the frame count that viewers use for scaling. With a viewer as parent the provider is
    // deleted along with it; without one the test has to delete it.
    explicit GatedProvider(int frames, QObject *parent = nullptr) : ImageProvider(parent)
    {
        m_frameCount = frames;
    }

    cv::Mat frame(int index) override
    {
        {
            // The lock covers just the append. Were it still held at the gate, requests() would
            // block the test while a fetch is being held.
            QMutexLocker lock(&mutex);
            asked << index;
        }
        // Raised after the index was noted and before the gate, so a test that takes the permit of
        // a held fetch already finds its index in requests(). Permits not taken add up.
        entered.release();
        if (index == gatedIndex)
            gate.acquire();
        // Set after the gate, so a held fetch does not yet count as the last one.
        m_lastIndex = index;
        return cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 0));
    }
    QString frameTitle(int index) override { return QString::number(index); }

    // Returns a copy made under the lock, since a fetch may append at the same moment.
    QList<int> requests()
    {
        QMutexLocker lock(&mutex);
        return asked;
    }

    QMutex mutex;
    // The indices in the order they were fetched, guarded by mutex.
    QList<int> asked;
    QSemaphore entered;
    // Starts without permits, so a gated fetch waits until the test calls release().
    QSemaphore gate;
    // No frame has index -1, so nothing is held by default. Tests set it while no fetch is
    // running, because it is read without the lock.
    int gatedIndex = -1;
};

// Notes the table rows it is asked to draw.
class RowRecorder : public AnalyticsRenderer
{
public:
    using AnalyticsRenderer::AnalyticsRenderer;
    // Leaves the image alone and notes the row. The viewer calls it during a fetch, hence the lock
    // shared with drawn().
    void render(QImage *, int row) override
    {
        QMutexLocker lock(&mutex);
        rows << row;
    }
    QList<int> drawn()
    {
        QMutexLocker lock(&mutex);
        return rows;
    }
    QMutex mutex;
    QList<int> rows;
};

// A table of rows whose landmark cells tell their row: x_i = row * 1000 + i, y_i = -x_i.
NumericTableCSV *landmarkTable(int rows)
{
    // The caller owns the table. The 70 points fit below the factor of 1000, so no two rows share
    // a value: 31069 can be nothing but x69 of row 31.
    auto *table = new NumericTableCSV;
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < 70; ++i) {
            table->setValue(row, QStringLiteral("x%1").arg(i), row * 1000 + i);
            table->setValue(row, QStringLiteral("y%1").arg(i), -(row * 1000 + i));
        }
    }
    return table;
}

} // namespace

// Qt Test runs the slots in the order declared, and those ending in _data supply the rows for the
// test of the same name. There is no init() here: each test builds its own viewer, provider and
// tables.
class TestFrameViewers final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void newestPositionIsFetchedNext();
    void frameMapsToATableRow_data();
    void frameMapsToATableRow();
    void falseSampleReadsTheShownRow_data();
    void falseSampleReadsTheShownRow();
    void faceOverlaysDrawTheFramesOwnRow_data();
    void faceOverlaysDrawTheFramesOwnRow();
    void menuEntriesShowTheirIcons();
    void tableChangeWaitsForTheRunningFetch();
    void toggledOverlayRedraws();
    void disabledOverlayKeepsItsTable();
    void destroyedDuringAFetch();
    void trailLengthNeedsEyeTracking();
    void withoutProviderNothingHappens();
    void sourceWithoutFramesIsFetchedOnce_data();
    void sourceWithoutFramesIsFetchedOnce();
    void screenshotsOfAnAnalysedClip();
};

void TestFrameViewers::initTestCase()
{
    // Signals carrying these types are recorded by spies as QVariant values, which needs them
    // known to the meta-object system at run time.
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<KList<cv::Point2f>>("KList<cv::Point2f>");
}

void TestFrameViewers::newestPositionIsFetchedNext()
{
    FrameViewer viewer;
    auto *provider = new GatedProvider(100, &viewer);
    // Set before the first request, so that the fetch of 10 is sure to stop at the gate.
    provider->gatedIndex = 10;
    viewer.setImageProvider(provider);
    QSignalSpy started(&viewer, &FrameViewer::positionChanged);
    viewer.requestFrame(10);
    QVERIFY(provider->entered.tryAcquire(1, 10000));
    // Both arrive while 10 is held. The viewer remembers just the newest, so 20 is never fetched
    // and 30 follows as soon as 10 is done.
    viewer.requestFrame(20);
    viewer.requestFrame(30);
    provider->gate.release();
    QTRY_COMPARE(provider->requests(), (QList<int> { 10, 30 }));
    QTRY_VERIFY(!viewer.isFetching());
    // Gives a wrongly scheduled further fetch time to show up before the list is compared again.
    QTest::qWait(50);
    QCOMPARE(provider->requests(), (QList<int> { 10, 30 }));
    // The signal comes once for each fetch and not for each request, so the skipped 20 does not
    // appear.
    QCOMPARE(started.count(), 2);
    QCOMPARE(started.at(0).at(0).toInt(), 10);
    QCOMPARE(started.at(1).at(0).toInt(), 30);
    QVERIFY(!viewer.shownImage().isNull());
}

void TestFrameViewers::frameMapsToATableRow_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");
    // The position is scaled by rows over frames: 31 * 50 / 100 is 15.5, which goes up to 16.
    QTest::newRow("31 of 100 frames, 50 rows") << 100 << 50 << 31 << 16;
    QTest::newRow("first frame") << 100 << 50 << 0 << 0;
    // 99 * 50 / 100 is 49.5 and would go up to 50, one past the end, so the result is held at 49.
    QTest::newRow("last frame stays on the last row") << 100 << 50 << 99 << 49;
    QTest::newRow("more frames than rows, past the end") << 300 << 100 << 299 << 99;
    QTest::newRow("position past the provider") << 100 << 50 << 150 << 49;
    // Whole results must not move up a row: as doubles, 0.14 * 50 and 0.07 * 100 come out slightly
    // above 7, and rounding those up would give 8. The same goes for 0.56 * 100.
    QTest::newRow("14 of 100 frames, 50 rows") << 100 << 50 << 14 << 7;
    QTest::newRow("7 of 100 frames, as many rows") << 100 << 100 << 7 << 7;
    QTest::newRow("56 of 100 frames, as many rows") << 100 << 100 << 56 << 56;
}

void TestFrameViewers::frameMapsToATableRow()
{
    QFETCH(int, frames);
    QFETCH(int, rows);
    QFETCH(int, position);
    QFETCH(int, row);
    // Tables outlive the viewer: its last fetch may still read them.
    std::unique_ptr<NumericTableCSV> table(landmarkTable(rows));
    FrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(frames, &viewer));
    auto *recorder = new RowRecorder(table.get(), &viewer);
    // Enabling an overlay starts a fetch of its own. It is waited for, so that the request below
    // is not merged with it.
    viewer.setRendererEnabled(recorder, true);
    QTRY_VERIFY(!viewer.isFetching());
    viewer.requestFrame(position);
    // Looks at the last row alone, since the fetch caused by enabling the overlay has already
    // noted one.
    QTRY_VERIFY(!recorder->drawn().isEmpty() && recorder->drawn().last() == row);
}

void TestFrameViewers::falseSampleReadsTheShownRow_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");
    // Row r of the results table is frame r; -1: the frame has no row, so no points.
    QTest::newRow("frame 31 of 100, 50 rows") << 100 << 31 << 31;
    QTest::newRow("the last row") << 100 << 49 << 49;
    // The picture is still delivered for such a frame, with an empty list of points.
    QTest::newRow("a frame past the table's rows") << 400 << 399 << -1;
    QTest::newRow("frame 28 of 100, 50 rows") << 100 << 28 << 28;
}

void TestFrameViewers::falseSampleReadsTheShownRow()
{
    QFETCH(int, frames);
    QFETCH(int, position);
    QFETCH(int, row);
    // Tables outlive the viewer: its last fetch may still read them.
    std::unique_ptr<NumericTableCSV> table(landmarkTable(50));
    FaceFrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(frames, &viewer));
    viewer.setFaceData(table.get());
    viewer.requestFrame(position);
    QTRY_VERIFY(!viewer.isFetching());
    // The arguments are the emotion name, the image and the points, emitted before
    // captureFalseSample() returns.
    QSignalSpy spy(&viewer, &FaceFrameViewer::falseSampleSelected);
    viewer.captureFalseSample(QStringLiteral("happy"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("happy"));
    const auto points = spy.first().at(2).value<KList<cv::Point2f>>();
    QVERIFY(!spy.first().at(1).value<cv::Mat>().empty());
    if (row < 0) {
        QVERIFY(points.isEmpty());
        return;
    }
    QCOMPARE(points.size(), 70);
    // The table's encoding identifies the row: for frame 31 the first x is 31000, the last 31069
    // and the last y -31069. Whole numbers of this size are exact in a float.
    QCOMPARE(points.first().x, float(row * 1000));
    QCOMPARE(points.last().x, float(row * 1000 + 69));
    QCOMPARE(points.last().y, -float(row * 1000 + 69));
}

void TestFrameViewers::faceOverlaysDrawTheFramesOwnRow_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");
    // -1: the frame has no row and draws no overlay, as a faceless frame.
    QTest::newRow("31 of 100 frames, 50 rows") << 100 << 50 << 31 << 31;
    QTest::newRow("first frame") << 100 << 50 << 0 << 0;
    QTest::newRow("the last row") << 100 << 50 << 49 << 49;
    QTest::newRow("a frame past the rows") << 100 << 50 << 80 << -1;
    QTest::newRow("as many rows as frames") << 100 << 100 << 56 << 56;
    // Surplus rows do not stretch the mapping either: frame 99 reads row 99 and not 149.
    QTest::newRow("more rows than frames") << 100 << 150 << 99 << 99;
}

// Row r of a results table is frame r: a partial table's overlays are not stretched over
// the video, as its graph rows are not.
void TestFrameViewers::faceOverlaysDrawTheFramesOwnRow()
{
    QFETCH(int, frames);
    QFETCH(int, rows);
    QFETCH(int, position);
    QFETCH(int, row);
    std::unique_ptr<NumericTableCSV> table(landmarkTable(rows));
    FaceFrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(frames, &viewer));
    auto *recorder = new RowRecorder(table.get(), &viewer);
    viewer.setRendererEnabled(recorder, true);
    QTRY_VERIFY(!viewer.isFetching());
    // Counts the rows noted when the overlay was enabled, so that mid(before) leaves just those
    // drawn for the request.
    const int before = recorder->drawn().size();
    QSignalSpy positions(&viewer, &FrameViewer::positionChanged);
    viewer.requestFrame(position);
    // Waiting for the position first matters: right after the request isFetching() alone might not
    // yet tell whether this fetch has run. For position 0 it also shows that asking for the
    // current frame fetches it again.
    QTRY_VERIFY(!positions.isEmpty() && positions.last().at(0).toInt() == position);
    QTRY_VERIFY(!viewer.isFetching());
    const QList<int> drawn = recorder->drawn().mid(before);
    // A frame without a row must not call the renderer at all; with a row it must do so exactly
    // once.
    if (row < 0)
        QVERIFY2(drawn.isEmpty(), qPrintable(QString::number(drawn.value(0))));
    else
        QCOMPARE(drawn, QList<int> { row });
}

void TestFrameViewers::menuEntriesShowTheirIcons()
{
    std::unique_ptr<NumericTableCSV> table(landmarkTable(5));
    FaceFrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(5, &viewer));
    viewer.setFaceData(table.get());
    viewer.resize(200, 150);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QStringList blank;
    int seen = 0;
    // Queued before the menu opens, because the emit below does not return until the menu is
    // closed. The lambda then runs in the menu's event loop, and the locals it captures by
    // reference are still alive.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // The neutral face and the best frames have an icon; the submenu has none.
        for (QAction *action : menu->actions().mid(0, 2)) {
            ++seen;
            // An icon whose image cannot be loaded yields a null pixmap; the entry's text is
            // collected for the failure message.
            if (action->icon().pixmap(QSize(24, 24)).isNull())
                blank << action->text();
        }
        // Ends the menu's event loop, without which the emit would never return.
        menu->close();
    });
    emit viewer.contextRequested(QPoint(10, 10));
    // Makes sure that two entries were looked at; a menu that never opened would otherwise pass
    // with an empty list.
    QCOMPARE(seen, 2);
    QVERIFY2(blank.isEmpty(), qPrintable(blank.join(QStringLiteral(", "))));
}

void TestFrameViewers::tableChangeWaitsForTheRunningFetch()
{
    // Tables outlive the viewer: its last fetch may still read them.
    std::unique_ptr<NumericTableCSV> first(landmarkTable(10));
    // Twice the rows of the first table, so the drawn row tells which was used: position 50 of 100
    // is row 5 in the first and row 10 in the second.
    std::unique_ptr<NumericTableCSV> second(landmarkTable(20));
    FrameViewer viewer;
    auto *provider = new GatedProvider(100, &viewer);
    viewer.setImageProvider(provider);
    auto *recorder = new RowRecorder(first.get(), &viewer);
    viewer.setRendererEnabled(recorder, true);
    QTRY_VERIFY(!viewer.isFetching());
    provider->gatedIndex = 50;
    viewer.requestFrame(50);
    QVERIFY(provider->entered.tryAcquire(1, 10000));
    // Called while the fetch of 50 is held at the gate, so the new table has to wait.
    viewer.setResultsTable(second.get());
    // The fetch under way still draws on the table it started with.
    QCOMPARE(recorder->table(), first.get());
    provider->gate.release();
    // The swap follows once the held fetch has ended.
    QTRY_COMPARE(recorder->table(), second.get());
    QTRY_VERIFY(!viewer.isFetching());
    // Row 5 comes from the first table, and no row of the second has been drawn after it.
    QCOMPARE(recorder->drawn().last(), 5);
}

void TestFrameViewers::toggledOverlayRedraws()
{
    // Tables outlive the viewer: its last fetch may still read them.
    std::unique_ptr<NumericTableCSV> table(landmarkTable(10));
    FrameViewer viewer;
    auto *provider = new GatedProvider(100, &viewer);
    viewer.setImageProvider(provider);
    // Created but not enabled, so the first fetch of 40 runs without it and the loop sees a real
    // change in each round.
    auto *recorder = new RowRecorder(table.get(), &viewer);
    viewer.requestFrame(40);
    QTRY_VERIFY(!viewer.isFetching());
    for (bool on : { true, false, true }) {
        // Turning the overlay on or off must fetch the shown frame exactly once more, so the drawn
        // picture matches the new state. Waiting for the end of each fetch keeps the next change
        // from joining it.
        const int before = provider->requests().size();
        viewer.setRendererEnabled(recorder, on);
        QTRY_COMPARE(provider->requests().size(), before + 1);
        QCOMPARE(provider->requests().last(), 40);
        QTRY_VERIFY(!viewer.isFetching());
    }
}

void TestFrameViewers::disabledOverlayKeepsItsTable()
{
    // Tables outlive the viewer: its last fetch may still read them.
    std::unique_ptr<NumericTableCSV> first(landmarkTable(10));
    std::unique_ptr<NumericTableCSV> second(landmarkTable(10));
    FrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(100, &viewer));
    auto *on = new RowRecorder(first.get(), &viewer);
    auto *off = new RowRecorder(first.get(), &viewer);
    viewer.setRendererEnabled(on, true);
    QTRY_VERIFY(!viewer.isFetching());
    // No fetch is running, so the table is swapped at once and the checks need no waiting.
    viewer.setResultsTable(second.get());
    QCOMPARE(on->table(), second.get());
    // The table reaches enabled renderers alone; one that was never enabled keeps what it was
    // built with.
    QCOMPARE(off->table(), first.get());
}

void TestFrameViewers::destroyedDuringAFetch()
{
    auto *viewer = new FaceFrameViewer;
    // Has no parent, so it outlives the viewer: the gate is released and the requests are read
    // while the viewer is going or gone.
    auto *provider = new GatedProvider(100);
    provider->gatedIndex = 7;
    viewer->setImageProvider(provider);
    std::unique_ptr<NumericTableCSV> table(landmarkTable(10));
    viewer->setFaceData(table.get());
    viewer->requestFrame(7);
    QVERIFY(provider->entered.tryAcquire(1, 10000));
    // The fetch is held inside the provider; it is let go only while the viewer is being
    // destroyed, which must wait for it before its renderers go.
    std::thread releaser([provider] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        provider->gate.release();
    });
    delete viewer;
    // A std::thread has to be joined before it is destroyed, and the provider may go only after
    // the thread has finished with its gate.
    releaser.join();
    QCOMPARE(provider->requests(), QList<int> { 7 });
    delete provider;
}

void TestFrameViewers::trailLengthNeedsEyeTracking()
{
    ScreenFrameViewer viewer;
    viewer.setImageProvider(new GatedProvider(100, &viewer));
    // Without eye tracking data there is no renderer to receive the length, and the call must
    // neither crash nor create one.
    viewer.setTrailLength(40);
    QVERIFY(!viewer.trackRenderer());
    NumericTableCSV table;
    // One cell makes a table with a single row, enough for the viewer to set up its track
    // renderer.
    table.setValue(0, QStringLiteral("X_px"), 1);
    viewer.setEyeTrackingData(&table, 100);
    QVERIFY(viewer.trackRenderer());
    viewer.setTrailLength(40);
    // Waits, because the length may reach the renderer after the call has returned.
    QTRY_COMPARE(viewer.trackRenderer()->trailLength(), 40);
}

void TestFrameViewers::withoutProviderNothingHappens()
{
    FrameViewer viewer;
    QSignalSpy spy(&viewer, &FrameViewer::positionChanged);
    // Has to be announced before the request. Qt Test also fails the test if the message does not
    // appear, so this checks the warning too.
    QTest::ignoreMessage(QtDebugMsg, "ImageProvider wasn't set!");
    viewer.requestFrame(3);
    QCOMPARE(spy.count(), 0);
    // A refused request is not remembered: the position stays 0 instead of becoming 3.
    QCOMPARE(viewer.requestedPosition(), 0);
}

void TestFrameViewers::sourceWithoutFramesIsFetchedOnce_data()
{
    QTest::addColumn<bool>("triedToOpen");
    QTest::newRow("no source yet") << false;
    QTest::newRow("a source that cannot be opened") << true;
}

void TestFrameViewers::sourceWithoutFramesIsFetchedOnce()
{
    QFETCH(bool, triedToOpen);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    // Closing writes the text out, so setSource() reads a file with content that is no video.
    file.close();
    FrameViewer viewer;
    auto *provider = new VideoImageProvider(&viewer);
    if (triedToOpen)
        QVERIFY(!provider->setSource(path, QStringLiteral("broken")));
    viewer.setImageProvider(provider);
    QSignalSpy started(&viewer, &FrameViewer::positionChanged);
    // The holder is a child widget created by the viewer, so the spy can be attached before the
    // first request.
    QSignalSpy shown(viewer.findChild<ImageHolder *>(), &ImageHolder::imageChanged);
    viewer.requestFrame(5);
    // The end of the fetch is handled in full once its image is shown: a follow-up fetch
    // would have started by then.
    QTRY_COMPARE(shown.count(), 1);
    QVERIFY(!viewer.isFetching());
    // Position 5 does not exist in a source without frames. The viewer must settle after one try
    // instead of asking for it again and again.
    QCOMPARE(started.count(), 1);
    QVERIFY(viewer.shownImage().isNull());
}

void TestFrameViewers::screenshotsOfAnAnalysedClip()
{
    // Declared first and so destroyed last: the copied clip stays in place while worker and
    // provider read it.
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("a-expressions.mp4"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")), video));
    FaceDetectionCSV table(QString {});
    {
        // The block limits the worker's life: finish() and wait() end the thread before its object
        // is destroyed.
        AfeProcessingThread worker;
        // The queued connection with this as context runs the lambda in the test's thread, so the
        // table is filled and read by one thread.
        connect(
            &worker, &AfeProcessingThread::frameProcessed, this,
            [&table](const FaceDetection &d) { table.setDetection(d, false); },
            Qt::QueuedConnection);
        // Set up before openFile(), so that even a quick end is not missed. The wait allows four
        // minutes.
        QSignalSpy finished(&worker, &AfeProcessingThread::fileFinished);
        QVERIFY(worker.openFile(video));
        QVERIFY(finished.wait(240000));
        worker.finish();
        worker.wait();
    }
    // Detections may still be queued when the worker has gone; this wait runs the event loop until
    // all 300 have been stored.
    QTRY_COMPARE(table.count(), 300);

    FaceFrameViewer viewer;
    auto *provider = new VideoImageProvider(&viewer);
    QVERIFY(provider->setSource(video, QStringLiteral("a")));
    viewer.setImageProvider(provider);
    viewer.setFaceData(&table);
    viewer.resize(640, 480);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    viewer.requestFrame(120);
    QTRY_VERIFY(!viewer.isFetching() && provider->lastIndex() == 120);
    QTest::qWait(100);
    QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
    QVERIFY(viewer.grab().save(QStringLiteral(SORVEX_SCREENSHOT_DIR "/face-viewer-overlays.png")));

    // The emotion, AU and head-angle rows of the results, masked where no face was found.
    std::vector<std::unique_ptr<GraphicData>> rows;
    const QList<double> success = table.doubleValuesAt(QStringLiteral("success"));
    auto addRow = [&](const QString &title, const QString &column, int min, int max,
                      const QString &suffix, const QColor &color, double scale) {
        const QList<double> column_ = table.doubleValuesAt(column);
        QList<int> values;
        // value() gives 0 beyond the end of the list, so a frame without a success entry becomes a
        // gap as well. The cast drops the fraction: 0.2 scaled by 57.295779513 is 11.459 and is
        // stored as 11.
        for (int i = 0; i < column_.size(); ++i)
            values << (success.value(i) < 0.5 ? GraphicData::gap : int(column_.at(i) * scale));
        rows.push_back(std::make_unique<GraphicData>(title, values, min, max, suffix, color));
    };
    // These rows are added first, so a row's index equals the emotion's index in emotionKeys. The
    // check at the end relies on that with rows.at(3).
    for (int e = 0; e < emotionCount; ++e)
        addRow(emotionKeys[e], emotionKeys[e], 0, 100, QStringLiteral("%"), emotionColors[e], 1);
    for (const QString &au : AfeProcessingThread::auNames().mid(0, 4))
        addRow(au, au + QStringLiteral("_n"), 0, 100, QStringLiteral("%"), QColor("#159"), 1);
    for (const QString &pose : { QStringLiteral("pose_Rx"), QStringLiteral("pose_Ry") })
        addRow(pose, pose, -30, 30, QStringLiteral("º"), QColor("red"), 57.295779513);
    EmotionsPanelWidget panel;
    for (const auto &row : rows)
        panel.addData(row.get());
    panel.setTimelineMode(true, 25);
    panel.resize(900, 700);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.setFrameCount(300);
    panel.setSelectedIndex(125);
    QTest::qWait(100);
    QVERIFY(panel.grab().save(QStringLiteral(SORVEX_SCREENSHOT_DIR "/panel-a-expressions.png")));
    // The happy row rises over the happy frames 100..149.
    const int happy = rows.at(3)->values.at(125);
    const int neutral = rows.at(3)->values.at(30);
    QVERIFY2(happy > neutral, qPrintable(QStringLiteral("%1 %2").arg(happy).arg(neutral)));
}

// Supplies main() with a QApplication, needed by the viewers, the menu and the panel.
QTEST_MAIN(TestFrameViewers)
#include "tst_frameviewers.moc"
