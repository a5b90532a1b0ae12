/*
 * Runs BatchProcessingWidget on real folders with a real AfeProcessingThread, and judges it as
 * much by the files left on disk as by its accessors. initTestCase makes one short clip and a
 * single worker; later slots copy the clip into folders of their own and hand that same worker to
 * each tab they build. Runs are asynchronous, so a test attaches its QSignalSpy before starting
 * one and then waits with a timeout while the event loop delivers the worker's signals. Qt Test
 * calls the slots in declaration order, so worker state and the SorvexSettings singleton carry
 * over from slot to slot, and closedDuringAPass, which stops the worker, stands last.
 */
#include "afeprocessingthread.h"
#include "batchprocessingwidget.h"
#include "facedetectioncsv.h"
#include "languagecontext.h"
#include "sorvexsettings.h"
#include "sourceitemwidget.h"
#include "testsupport.h"
#include "videoanalysiswidget.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// The project tab on small generated videos: the list and the import layout, what "Remove"
// deletes, a video that cannot be opened, and runs of other views on the shared worker.
namespace {

// Must be called before the code that opens the box, because that code blocks in the box's own
// event loop and the zero timer fires inside it. If no box is active yet, the function re-arms
// itself and tries again on the next pass of the loop. The box must contain the given button,
// since button() returns null for one it lacks.
void answerNext(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            answerNext(button);
            return;
        }
        box->button(button)->click();
    });
}

// Creates missing parent folders and overwrites an existing file. Empty content works too: write()
// returns 0, which equals the size, and an empty file remains. The file is closed on return, so
// callers can look at it at once.
bool touch(const QString &path, const QByteArray &content = QByteArray("x"))
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

class TestBatchProcessing final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listAndImportLayout();
    void remove_data();
    void remove();
    void brokenVideoIsSkipped();
    void brokenVideoShowsNoView();
    void foreignRunsLeaveTheBatchAlone();
    void mergeFromTheStartButton_data();
    void mergeFromTheStartButton();
    void existingMergeIsKept();
    void startButtonFollowsTheMergeSetting();
    void recalculateRunsOnlyItsVideo();
    void singleVideoProject();
    void closedDuringAPass_data();
    void closedDuringAPass();

private:
    // A copy of the small clip at path (made once with ffmpeg).
    bool clip(const QString &path);
    // Shared by the slots and removed with its contents when the test object goes. Tests take
    // different subfolders of it so that one test's tables do not show up in another's project.
    QTemporaryDir m_dir;
    // Source of every clip() copy. It has 8 frames, which is why a complete analysis of a copy is
    // checked as 8 rows.
    QString m_clip;
    // Owned by the test object through its QObject parent. The tabs only borrow it, so it outlives
    // each of them.
    AfeProcessingThread *m_worker = nullptr;
};

void TestBatchProcessing::initTestCase()
{
    // Two tests below compare messages with their English text, so the language is fixed before a
    // widget is built.
    QVERIFY(LanguageContext::setLanguage(QStringLiteral("en_US")));
    m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QString errors;
    // Eight frames keep a run short; the same 8 is the row count that the later tests expect in a
    // finished table.
    QVERIFY2(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10",
                                      "-frames:v", "8", "-pix_fmt", "yuv420p", m_clip },
                                    &errors),
             qPrintable(errors));
    m_worker = new AfeProcessingThread(this);
}

bool TestBatchProcessing::clip(const QString &path)
{
    // QFile::copy neither creates folders nor replaces an existing file, so the folder is made
    // first, and a second copy to the same path returns false.
    QDir().mkpath(QFileInfo(path).path());
    return QFile::copy(m_clip, path);
}

void TestBatchProcessing::listAndImportLayout()
{
    const QString project = m_dir.filePath(QStringLiteral("list"));
    // Two videos share the folder rec, but the list is expected to show just rec.mp4, the one
    // named like its folder.
    QVERIFY(clip(project + "/rec/rec.mp4"));
    QVERIFY(clip(project + "/rec/rec_1.mp4"));
    QVERIFY(clip(project + "/done/done.mkv"));
    // The table holds one byte and no rows: its presence alone takes done.mkv out of the work
    // still to do, though not out of the list.
    QVERIFY(touch(project + "/done/done.mkv.sorvex.csv"));
    QVERIFY(touch(project + "/notes.txt"));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QCOMPARE(tab.title(), project);
    // The list is in path order, not creation order: done comes before rec although rec was made
    // first.
    QCOMPARE(tab.allVideos(),
             QStringList({ project + "/done/done.mkv", project + "/rec/rec.mp4" }));
    QVERIFY(!tab.item(project + "/rec/rec_1.mp4"));
    // The video with a table is not queued; the other one is the current video.
    QCOMPARE(tab.currentVideo(), project + "/rec/rec.mp4");
    // The queue holds what waits behind the current video, so with a single video to analyse it is
    // empty.
    QVERIFY(tab.queue().isEmpty());
    // Only the last suffix is cut for the folder name: my.clip.v2.mp4 goes into my.clip.v2 and
    // keeps its own file name.
    QCOMPARE(BatchProcessingWidget::importTarget(project, "/somewhere/my.clip.v2.mp4"),
             project + "/my.clip.v2/my.clip.v2.mp4");
}

// Paths are relative to the project folder, and an empty entry in kept means the project folder
// itself, because remove() appends each name to the project path and a slash.
void TestBatchProcessing::remove_data()
{
    QTest::addColumn<QString>("video");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QStringList>("gone");
    QTest::addColumn<QStringList>("kept");
    // The video with its table, its id file and its neutral face picture. The folder v is added
    // per row, since its fate differs: it goes when nothing else is in it and stays when notes.txt
    // is.
    const QStringList own { "v/v.mp4", "v/v.mp4.sorvex.csv", "v/v.mp4.id", "v/v_neutralFace.png" };
    QTest::newRow("own folder of the import layout")
        << "v/v.mp4" << QStringList { "w/w.mp4" } << true << (own + QStringList { "v" })
        << QStringList { "w/w.mp4", "" };
    QTest::newRow("answered No") << "v/v.mp4" << QStringList {} << false << QStringList {}
                                 << (own + QStringList { "v" });
    QTest::newRow("folder holds a file of someone else")
        << "v/v.mp4" << QStringList { "v/notes.txt" } << true << own
        << QStringList { "v", "v/notes.txt" };
    // v.txt shares the base name v with the video and must still survive, so removal may not go by
    // name prefix. The containing folder is the project itself and has to stay.
    QTest::newRow("directly in the project folder")
        << "v.mp4" << QStringList { "w.mp4", "v.txt" } << true
        << QStringList { "v.mp4", "v.mp4.sorvex.csv", "v.mp4.id", "v_neutralFace.png" }
        << QStringList { "", "w.mp4", "v.txt" };
    // The folder is not named after the video and also holds w.mp4, so only the files of v.mp4 may
    // go.
    QTest::newRow("a folder of another name")
        << "shared/v.mp4" << QStringList { "shared/w.mp4" } << true
        << QStringList { "shared/v.mp4", "shared/v.mp4.id" }
        << QStringList { "shared", "shared/w.mp4" };
}

void TestBatchProcessing::remove()
{
    QFETCH(QString, video);
    QFETCH(QStringList, others);
    QFETCH(bool, answerYes);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, kept);
    // A fresh folder per data row: several rows reuse v/v.mp4, and clip() fails on a path that
    // already exists.
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString path = project + QLatin1Char('/') + video;
    QVERIFY(clip(path));
    const QFileInfo info(path);
    // The table and id names are appended to the full file name, while the picture uses the base
    // name: v.mp4 gives v.mp4.sorvex.csv and v.mp4.id, but v_neutralFace.png.
    QVERIFY(touch(path + ".sorvex.csv"));
    QVERIFY(touch(path + ".id", "7"));
    QVERIFY(touch(info.path() + "/" + info.completeBaseName() + "_neutralFace.png"));
    // Other videos become real copies of the clip; anything else is a one-byte file.
    for (const QString &other : others)
        QVERIFY(other.endsWith(".mp4") ? clip(project + "/" + other)
                                       : touch(project + "/" + other));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QVERIFY(tab.item(path));
    // Armed before removeVideo, which does not return until its question is answered.
    answerNext(answerYes ? QMessageBox::Yes : QMessageBox::No);
    tab.removeVideo(path);
    for (const QString &name : gone)
        QVERIFY2(!QFileInfo::exists(project + "/" + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(project + "/" + name), qPrintable(name));
    // The list follows the answer: the item is gone after Yes and still there after No.
    QCOMPARE(bool(tab.item(path)), !answerYes);
}

void TestBatchProcessing::brokenVideoIsSkipped()
{
    const QString project = m_dir.filePath(QStringLiteral("broken"));
    const QString broken = project + "/a/a.mp4";
    const QString good = project + "/b/b.mp4";
    // The suffix gets the file listed, but 4096 equal bytes are no video. Its folder a sorts
    // before b, so the batch meets the broken file first and has to get past it to reach the good
    // one.
    QVERIFY(touch(broken, QByteArray(4096, '\x5a')));
    QVERIFY(clip(good));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QCOMPARE(tab.currentVideo(), broken);
    QSignalSpy finished(&tab, &BatchProcessingWidget::batchFinished);
    tab.startBatch();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // The window is disabled while a batch runs, so a failed video must not leave it locked at the
    // end.
    QVERIFY(window.isEnabled());
    QCOMPARE(tab.item(broken)->infoLabel()->text(),
             QStringLiteral("The video could not be opened"));
    // A failed video gets no table, not even an empty one; a table's presence would mark it as
    // done.
    QVERIFY(!QFileInfo::exists(broken + ".sorvex.csv"));
    QCOMPARE(FaceDetectionCSV(good + ".sorvex.csv").count(), 8);
    // The message stays through the rebuilds that end the batch.
    QVERIFY(tab.item(broken)->infoLabel()->isVisibleTo(&tab));
}

void TestBatchProcessing::brokenVideoShowsNoView()
{
    const QString project = m_dir.filePath(QStringLiteral("click"));
    const QString broken = project + "/a/a.mp4";
    const QString good = project + "/b/b.mp4";
    QVERIFY(touch(broken, "not a video\n"));
    QVERIFY(clip(good));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    // Emitting the item's signal stands in for a mouse click and runs the tab's handler before the
    // next line.
    emit tab.item(good)->clicked(0);
    QVERIFY(tab.detailView());
    QCOMPARE(tab.detailView()->title(), good);
    // The broken video's click replaces the view by nothing and says why.
    QString text;
    // look() captures locals by reference, so it must not fire after this function returns.
    // Clearing the flag stops the re-arming, and the 50 ms wait outlasts the last 20 ms timer that
    // may still be pending.
    bool clicking = true;
    std::function<void()> look = [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        } else if (clicking) {
            QTimer::singleShot(20, look);
        }
    };
    // The click below blocks while the error box is open. look() then runs in the box's event
    // loop, copies the text and closes the box so that the click can return.
    QTimer::singleShot(0, look);
    emit tab.item(broken)->clicked(0);
    clicking = false;
    QTest::qWait(50);
    QCOMPARE(text, QStringLiteral("Error while opening\n") + broken);
    QVERIFY(!tab.detailView());
    // The failed click must leave the tab usable, so a good video opens again afterwards.
    emit tab.item(good)->clicked(0);
    QVERIFY(tab.detailView());
}

void TestBatchProcessing::foreignRunsLeaveTheBatchAlone()
{
    const QString project = m_dir.filePath(QStringLiteral("foreign"));
    const QString first = project + "/a/a.mp4";
    const QString second = project + "/b/b.mp4";
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere/e.mp4"));
    QVERIFY(clip(first));
    QVERIFY(clip(second));
    QVERIFY(clip(elsewhere));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QCOMPARE(tab.currentVideo(), first);
    // The first video is already taken as the current one, so only the second is in the queue.
    QCOMPARE(tab.queue(), QStringList { second });

    // Another view analyses a video of its own, and one of the project, on the shared worker.
    if (!m_worker->isWorking())
        m_worker->initAndStart();
    QSignalSpy passes(m_worker, &AfeProcessingThread::fileFinished);
    // The second file is the harder case: it is the batch's own current video, yet the tab did not
    // ask for this pass and must not save it as its result.
    for (const QString &video : { elsewhere, first }) {
        // The count is taken before openFile, so the wait below ends with this file's pass and not
        // with the end of the one before it.
        const int before = passes.count();
        QVERIFY(m_worker->openFile(video));
        QTRY_VERIFY_WITH_TIMEOUT(passes.count() > before, 30000);
    }
    QTest::qWait(100);
    // After 100 ms for queued signals to arrive, the tab still has its current video and queue, is
    // not busy and has written no table.
    QCOMPARE(tab.currentVideo(), first);
    QCOMPARE(tab.queue(), QStringList { second });
    QVERIFY(!tab.isBusy());
    QVERIFY(!QFileInfo::exists(first + ".sorvex.csv"));
    QVERIFY(!QFileInfo::exists(second + ".sorvex.csv"));
    QVERIFY(window.isEnabled());

    // The batch after them still takes both videos through both passes (the neutral face
    // between the passes is written only by a first pass).
    QSignalSpy finished(&tab, &BatchProcessingWidget::batchFinished);
    tab.startBatch();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    for (const QString &video : { first, second }) {
        // A full 8 rows for both videos shows that the foreign pass over the first one was not
        // counted as its analysis.
        QCOMPARE(FaceDetectionCSV(video + ".sorvex.csv").count(), 8);
        const QFileInfo info(video);
        QVERIFY(
            QFileInfo::exists(info.path() + "/" + info.completeBaseName() + "_neutralFace.png"));
    }
}

void TestBatchProcessing::mergeFromTheStartButton_data()
{
    // Each video as "path:rows" under the project folder (rows -1: no table), and files that
    // are not a video's table. Every row of a video carries the video's own timestamps.
    QTest::addColumn<QStringList>("videos");
    QTest::addColumn<QStringList>("others");
    QTest::addColumn<int>("merged");
    QTest::newRow("imported videos keep their tables in subfolders")
        << QStringList { "a/a.mp4:3", "b/b.mkv:2" } << QStringList() << 5;
    QTest::newRow("a video directly in the folder and one deeper")
        << QStringList { "c.avi:2", "x/y/d.mp4:4" } << QStringList() << 6;
    // a_1.mp4 has a table of its own with 3 rows, but it is not a listed video, so the merge holds
    // 2 rows and not 5.
    QTest::newRow("other tables and second videos are not a video's table")
        << QStringList { "a/a.mp4:2", "a/a_1.mp4:3" } << QStringList { "notes.csv", "a/other.csv" }
        << 2;
    // The video without a table is a one-byte file, so its analysis fails and the merge is made
    // from the other video's 3 rows alone.
    QTest::newRow("a video without a table adds nothing")
        << QStringList { "a/a.mp4:3", "b/b.mp4:-1" } << QStringList() << 3;
    // The table exists but has no rows. Nothing is left to analyse, and with nothing to merge
    // overall.csv must not appear, even though notes.csv has a row.
    QTest::newRow("no rows anywhere writes no file")
        << QStringList { "a/a.mp4:0" } << QStringList { "notes.csv" } << 0;
}

void TestBatchProcessing::mergeFromTheStartButton()
{
    QFETCH(QStringList, videos);
    QFETCH(QStringList, others);
    QFETCH(int, merged);
    // The data tag names the folder, so each row works on a project of its own inside m_dir.
    const QString project = m_dir.filePath(QStringLiteral("merge/") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(project));
    QMap<QString, qint64> base;
    QMap<QString, int> rows;
    for (const QString &entry : videos) {
        // An entry splits at the colon: "a/a.mp4:3" gives the path a/a.mp4 and 3 rows, and -1
        // leaves the video without a table.
        const QString video = project + "/" + entry.section(':', 0, 0);
        const int count = entry.section(':', 1).toInt();
        QVERIFY(touch(video));
        // size() is read before the insert, so the first video starts at 1000 and the second at
        // 2000. With 3 and 2 rows the timestamps are 1000 to 1002 and 2000 to 2001, which tells
        // the source of each merged row.
        base.insert(video, 1000 * (base.size() + 1));
        rows.insert(video, count);
        if (count < 0)
            continue;
        FaceDetectionCSV table(video + ".sorvex.csv");
        for (int row = 0; row < count; ++row) {
            FaceDetection detection;
            detection.frame = row;
            detection.timestamp = base.value(video) + row;
            table.setDetection(detection, false);
        }
        QVERIFY(table.save(table.path(), true));
    }
    // Timestamp 7 lies below every video's base, so a row wrongly taken from one of these tables
    // shows in the values as well as in the count.
    for (const QString &other : others) {
        FaceDetectionCSV table(project + "/" + other);
        FaceDetection detection;
        detection.timestamp = 7;
        table.setDetection(detection, false);
        QDir().mkpath(QFileInfo(table.path()).path());
        QVERIFY(table.save(table.path(), true));
    }
    // The setting lives in a process-wide singleton, so it is switched back after the run to keep
    // the following tests on separate tables.
    SorvexSettings::instance()->setBatchToOneFile(true);
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QSignalSpy finished(&tab, &BatchProcessingWidget::batchFinished);
    // A video without a table (here one that cannot be opened) is analysed first.
    tab.startButton()->click();
    QTRY_COMPARE(finished.count(), 1);
    SorvexSettings::instance()->setBatchToOneFile(false);
    QVERIFY(window.isEnabled());

    const QString overall = project + "/overall.csv";
    QCOMPARE(QFileInfo::exists(overall), merged > 0);
    // The expected order is that of scanVideos. A video it does not return, such as a_1.mp4, adds
    // nothing, and neither does a row count of -1, for which the inner loop does not run.
    QList<qint64> expected;
    for (const QString &video : BatchProcessingWidget::scanVideos(project))
        for (int row = 0; row < rows.value(video); ++row)
            expected << base.value(video) + row;
    QCOMPARE(expected.size(), merged);
    const FaceDetectionCSV table(overall);
    // This holds without an overall.csv too: a table built on a missing file is expected to have 0
    // rows.
    QCOMPARE(table.count(), merged);
    for (int row = 0; row < table.count(); ++row) {
        // Frames are renumbered through the whole merge while timestamps stay as they were: after
        // a first video of 3 rows, the second one's row 0 becomes frame 3 with timestamp 2000.
        QCOMPARE(table.detectionAt(row).frame, row);
        QCOMPARE(table.detectionAt(row).timestamp, expected.at(row));
    }
}

void TestBatchProcessing::existingMergeIsKept()
{
    const QString project = m_dir.filePath(QStringLiteral("merge-kept"));
    QVERIFY(touch(project + "/a/a.mp4"));
    FaceDetectionCSV table(project + "/a/a.mp4.sorvex.csv");
    // Four rows stand ready to be merged, so a rebuilt overall.csv could not be empty. The size of
    // 0 at the end therefore shows that the file was left alone.
    for (int row = 0; row < 4; ++row) {
        FaceDetection detection;
        detection.frame = row;
        table.setDetection(detection, false);
    }
    QVERIFY(table.save(table.path(), true));
    // An empty merge left by an earlier version is not rebuilt either.
    QVERIFY(touch(project + "/overall.csv", QByteArray()));
    SorvexSettings::instance()->setBatchToOneFile(true);
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    tab.startButton()->click();
    SorvexSettings::instance()->setBatchToOneFile(false);
    QCOMPARE(QFileInfo(project + "/overall.csv").size(), 0);
}

void TestBatchProcessing::startButtonFollowsTheMergeSetting()
{
    const QString project = m_dir.filePath(QStringLiteral("merge-button"));
    QVERIFY(touch(project + "/a/a.mp4"));
    // The table's presence leaves nothing to analyse, which is why currentVideo() is empty below.
    QVERIFY(touch(project + "/a/a.mp4.sorvex.csv"));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setBatchToOneFile(false);
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QVERIFY(tab.currentVideo().isEmpty());
    // With nothing to analyse the button is there only as the way to the merge.
    QVERIFY(!tab.startButton()->isVisibleTo(&tab));
    // The tab is already built, so it has to react to the change itself. isVisibleTo() is used
    // because the window is never shown, and isVisible() would be false whatever the setting.
    settings->setBatchToOneFile(true);
    QVERIFY(tab.startButton()->isVisibleTo(&tab));
    settings->setBatchToOneFile(false);
    QVERIFY(!tab.startButton()->isVisibleTo(&tab));
}

void TestBatchProcessing::recalculateRunsOnlyItsVideo()
{
    const QString project = m_dir.filePath(QStringLiteral("recalc"));
    const QString first = project + "/a/a.mp4";
    const QString second = project + "/b/b.mp4";
    QVERIFY(clip(first));
    QVERIFY(clip(second));
    QWidget window;
    BatchProcessingWidget tab(m_worker, project, &window);
    QSignalSpy finished(&tab, &BatchProcessingWidget::batchFinished);
    // The second video is waiting in the queue while the first is current, so this starts out of
    // turn.
    tab.recalculate(second);
    // The window is locked by the time recalculate() returns, before the event loop runs again.
    QVERIFY(!window.isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(window.isEnabled());
    QCOMPARE(FaceDetectionCSV(second + ".sorvex.csv").count(), 8);
    QVERIFY(QFileInfo::exists(project + "/b/b_neutralFace.png"));
    // The batch's own next video is neither started nor replaced.
    QTest::qWait(200);
    // The 200 ms wait gives a wrongly started run of the first video time to show itself.
    QVERIFY(!QFileInfo::exists(first + ".sorvex.csv"));
    QCOMPARE(tab.currentVideo(), first);
}

// A recent source that is one video opens as a project of that video alone.
void TestBatchProcessing::singleVideoProject()
{
    // The project path handed to the tab is the video file itself, not its folder.
    const QString video = m_dir.filePath(QStringLiteral("single/alone.mp4"));
    QVERIFY(clip(video));
    QWidget window;
    BatchProcessingWidget tab(m_worker, video, &window);
    window.show();
    QCOMPARE(tab.allVideos(), QStringList { video });
    QVERIFY(tab.item(video));
    QCOMPARE(tab.currentVideo(), video);
    QVERIFY(tab.startButton()->isVisibleTo(&window));
    QSignalSpy finished(&tab, &BatchProcessingWidget::batchFinished);
    tab.startBatch();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // The table lies beside the video, as it does in a folder project, and the detail view opened
    // below shows the same 8 rows.
    QCOMPARE(FaceDetectionCSV(video + ".sorvex.csv").count(), 8);
    tab.showVideo(video);
    QVERIFY(tab.detailView());
    QCOMPARE(tab.detailView()->title(), video);
    QCOMPARE(tab.detailView()->table()->count(), 8);
}

// The value picks the branch in the test and also names the project folder, closed-analysis for
// example, so the rows do not share tables.
void TestBatchProcessing::closedDuringAPass_data()
{
    QTest::addColumn<QString>("pass");
    QTest::newRow("analysis") << QStringLiteral("analysis");
    QTest::newRow("emotion recalculation") << QStringLiteral("emotions");
    QTest::newRow("new pass over an analysed video") << QStringLiteral("again");
}

// The window closed while the batch runs: the rows of a first analysis so far are kept, as a
// video tab keeps them; a half-done recalculation leaves the first pass's table as it was
// saved, and a half-done new pass leaves the earlier complete table, not a mix of the two.
void TestBatchProcessing::closedDuringAPass()
{
    QFETCH(QString, pass);
    const bool firstPass = pass == QStringLiteral("analysis");
    const bool again = pass == QStringLiteral("again");
    // Enough frames that a run stopped after about 50 is still far from its end.
    const int frames = 1000;
    const QString source = m_dir.filePath(QStringLiteral("long.mp4"));
    // The long clip is generated by the first data row that needs it and copied by the others.
    if (!QFileInfo::exists(source))
        QVERIFY(testsupport::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                         "-frames:v", QString::number(frames), "-pix_fmt",
                                         "yuv420p", source }));
    const QString project = m_dir.filePath(QStringLiteral("closed-") + pass);
    const QString video = project + "/long/long.mp4";
    QDir().mkpath(QFileInfo(video).path());
    QVERIFY(QFile::copy(source, video));
    const QString results = video + ".sorvex.csv";
    QByteArray saved;
    if (again) {
        // An earlier complete analysis, which the test picture's faceless rows would not match.
        FaceDetectionCSV table(QString {});
        for (int row = 0; row < frames; ++row) {
            table.setValue(row, QStringLiteral("frame"), row);
            table.setValue(row, QStringLiteral("success"), 1);
            table.setValue(row, QStringLiteral("happy"), 77);
        }
        QVERIFY(table.save(results, true));
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Kept as raw bytes, so the check at the end notices any rewrite that changes the file,
        // not just a different row count.
        saved = file.readAll();
    }
    QWidget window;
    // On the heap so that it can be deleted by hand before the results are read. Deleting it also
    // takes it out of the window's children, so the window does not delete it again.
    auto *tab = new BatchProcessingWidget(m_worker, project, &window);
    QSignalSpy rows(m_worker, &AfeProcessingThread::frameProcessed);
    QSignalSpy ended(m_worker, &AfeProcessingThread::fileFinished);
    // The recalculation is stopped on the worker's own thread, so that its end is still
    // queued when the tab goes, as at the window's close.
    AfeProcessingThread *worker = m_worker;
    // The direct connection runs the lambda in the emitting thread. It lets reports pass until one
    // has afe set and an index of at least 50, which leaves that pass unfinished with most of the
    // 1000 frames to go.
    const QMetaObject::Connection stop = connect(
        m_worker, &AfeProcessingThread::fileProgress, this,
        [worker](const QString &, int index, int, bool afe) {
            if (afe && index >= 50)
                worker->finish();
        },
        Qt::DirectConnection);
    if (again)
        tab->recalculate(video);
    else
        tab->startBatch();
    if (firstPass || again) {
        QTRY_VERIFY_WITH_TIMEOUT(rows.count() >= 50, 60000 * testsupport::slowdown());
        QCoreApplication::processEvents();
    } else {
        QVERIFY(testsupport::waitForCount(ended, 1, 120000 * testsupport::slowdown()));
        // The tab hears the first pass's end, saves and hands the table in for the second.
        QCoreApplication::processEvents();
        // This is the table as the first pass left it, the reference that a half-done second pass
        // must not alter.
        QFile file(results);
        QVERIFY(file.open(QIODevice::ReadOnly));
        saved = file.readAll();
    }
    // As the main window closes: the worker stops, what is still queued is dropped, the tab
    // goes with the window.
    if (firstPass || again)
        m_worker->finish();
    // The thread must have ended before the tab is deleted. No event loop runs from here to the
    // delete, so the tab does not hear of the stopped pass's end.
    m_worker->wait();
    disconnect(stop);
    m_worker->cancelJob();
    // Signals queued from the worker's thread wait as MetaCall events for the tab; they are
    // dropped here, undelivered.
    QCoreApplication::removePostedEvents(tab, QEvent::MetaCall);
    delete tab;
    // Opened after the delete, so that whatever the tab writes while it is destroyed is included.
    QFile file(results);
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (firstPass) {
        // At least the 50 rows that were waited for must be stored, and fewer than 1000, which
        // proves that the run really was cut short.
        const int stored = FaceDetectionCSV(results).count();
        QVERIFY2(stored >= 50 && stored < frames, qPrintable(QString::number(stored)));
        return;
    }
    // Two ends mean that the second pass did begin and was stopped. Otherwise the comparison below
    // would hold simply because nothing had followed the first pass.
    if (!again)
        QCOMPARE(ended.count(), 2);
    QCOMPARE(file.readAll(), saved);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here for its meta-object to be defined.
QTEST_MAIN(TestBatchProcessing)
#include "tst_batchprocessing.moc"
