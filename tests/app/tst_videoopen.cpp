/*
 * Drives a real main window through openSource() and judges the outcome by the message box, the
 * number of tabs, and the table, panel and viewer of the tab that opened. Analysis runs on a
 * worker shared through SorvexModel, so a test that follows a job attaches its signal spy before
 * opening the source, then waits for fileFinished and for the rows. A refusal blocks inside a
 * modal box, so a timer set beforehand has to read and accept it. Sources are written or copied
 * into one temporary directory shared by the tests, so their names must not collide.
 */
#include "afeprocessingthread.h"
#include "emotionspanelwidget.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "graphicdata.h"
#include "imageconversions.h"
#include "languagecontext.h"
#include "progressdialog.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "testsupport.h"
#include "videoanalysiswidget.h"

#include <QMessageBox>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Opening sources through the main window: sources that cannot be decoded, a source that
// vanishes while shown, a single image, and the shared worker that a closed tab stopped.
class TestVideoOpen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void undecodableSources_data();
    void undecodableSources();
    void missingSourceIsReported();
    void refusedSourceLeavesTheRunningJob_data();
    void refusedSourceLeavesTheRunningJob();
    void singleImageGivesOneRow();
    void vanishedVideoLeavesTheTabReadable();
    void closedTabsWorkerIsRestarted();
    void wrongFrameCounts_data();
    void wrongFrameCounts();

private:
    // Gives null when there is no current tab or it holds another kind of widget, which is why
    // callers check the result before using it.
    VideoAnalysisWidget *current(SorvexMainWindow &window)
    {
        return qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    }
    // QFile::copy does not overwrite, so a second copy to the same name returns false; each caller
    // passes a name of its own. The clip has 100 frames, the row count the tests expect.
    bool copyClip(const QString &to)
    {
        return QFile::copy(testsupport::fixture(QStringLiteral("clips/noface.mp4")), to);
    }

    // Opens source in the window; the text of the message box it raised, or none.
    QString openAndAnswer(SorvexMainWindow &window, const QString &source)
    {
        QString text;
        // Tells look whether openSource() is still running. While it is, a look that finds no box
        // sets itself up again; afterwards it lets the polling end.
        bool opening = true;
        // Runs from the event loop of the modal box, since openSource() does not return until the
        // box is answered. It stops after the first box, so a second one would stay unanswered.
        std::function<void()> look = [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            } else if (opening) {
                QTimer::singleShot(20, look);
            }
        };
        QTimer::singleShot(0, look);
        window.openSource(source);
        opening = false;
        // A look set up just before openSource() returned may still be waiting, at most 20 ms
        // away, and it refers to the locals of this function. Waiting 50 ms lets it run while they
        // still exist, and also catches a box raised just after the opening.
        QTest::qWait(50);
        return text;
    }

    // Frame index of the fixture clip c-roll.avi as FFmpeg's own decoder gives it.
    QImage ffmpegFrame(int index)
    {
        // The picture is kept under its frame number, so the data rows of wrongFrameCounts run
        // FFmpeg once per frame. With index 150 the file is c-roll-150.png. The comma in the
        // select expression below is escaped because a bare one would separate two filters.
        const QString png = m_dir.filePath(QStringLiteral("c-roll-%1.png").arg(index));
        if (!QFileInfo::exists(png) &&
            !testsupport::runFfmpeg(
                { QStringLiteral("-i"), testsupport::fixture(QStringLiteral("clips/c-roll.avi")),
                  QStringLiteral("-vf"), QStringLiteral("select=eq(n\\,%1)").arg(index),
                  QStringLiteral("-frames:v"), QStringLiteral("1"), png }))
            return QImage();
        return QImage(png);
    }

    // The mean difference of two images' grey levels, b scaled to a's size.
    static double meanDifference(const QImage &a, const QImage &b)
    {
        // A picture that could not be made counts as the greatest possible difference, so a failed
        // FFmpeg run cannot pass for a match with the expected frame.
        if (a.isNull() || b.isNull())
            return 255.0;
        const QImage first = a.convertToFormat(QImage::Format_Grayscale8);
        const QImage second =
            b.convertToFormat(QImage::Format_Grayscale8)
                .scaled(first.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double sum = 0;
        for (int y = 0; y < first.height(); ++y) {
            // Rows are fetched one by one because QImage pads each scan line to a multiple of four
            // bytes; the pixels are not one unbroken block.
            const uchar *p = first.constScanLine(y);
            const uchar *q = second.constScanLine(y);
            for (int x = 0; x < first.width(); ++x)
                sum += qAbs(int(p[x]) - int(q[x]));
        }
        // Grey levels 10 and 20 against 13 and 20 give 3 / 2 = 1.5. The width is made a double
        // first so that the product is not computed in int.
        return sum / (double(first.width()) * first.height());
    }

    // Lives as long as the test object, so copies, stored results and FFmpeg's pictures from one
    // data row are still there for the next.
    QTemporaryDir m_dir;
};

void TestVideoOpen::initTestCase()
{
    // The refusal tests compare the box with English text, so the language has to be set before
    // any window is made.
    QVERIFY(LanguageContext::setLanguage("en_US"));
    QVERIFY(m_dir.isValid());
    SorvexSettings::instance()->setGraphicSmoothing(1);
}

void TestVideoOpen::undecodableSources_data()
{
    // A source that gives no frame is refused as a missing one is; one that decodes in part
    // opens on what it gives.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("opens");
    QFile clip(testsupport::fixture(QStringLiteral("clips/noface.mp4")));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray whole = clip.readAll();
    QFile avi(testsupport::fixture(QStringLiteral("clips/c-roll.avi")));
    QVERIFY(avi.open(QIODevice::ReadOnly));
    const QByteArray rolled = avi.readAll();
    // The MP4's index lies at its end, so its first part gives nothing; an AVI's first
    // frames decode without the rest.
    QTest::newRow("truncated mp4") << whole.left(whole.size() / 3) << "mp4" << false;
    // Row names also become file names, here "truncated avi.avi", so they must be unique and valid
    // as such.
    QTest::newRow("truncated avi") << rolled.left(rolled.size() / 3) << "avi" << true;
    QTest::newRow("header only") << whole.left(2000) << "mp4" << false;
    QTest::newRow("text named mp4") << QByteArray("this is not a video\n") << "mp4" << false;
    QTest::newRow("empty file") << QByteArray() << "mp4" << false;
}

void TestVideoOpen::undecodableSources()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QFETCH(bool, opens);
    const QString path =
        m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + QLatin1Char('.') + suffix);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    SorvexMainWindow window;
    window.show();
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    // Counted before the opening, so the comparison holds however many tabs a new window starts
    // with.
    const int tabs = window.tabWidget()->count();
    const QString text = openAndAnswer(window, path);
    if (!opens) {
        QCOMPARE(text, QStringLiteral("Error while opening\n") + path);
        QCOMPARE(window.tabWidget()->count(), tabs);
        QVERIFY(!SorvexSettings::instance()->getRecentSources().contains(path));
        return;
    }
    QCOMPARE(text, QString());
    VideoAnalysisWidget *tab = current(window);
    QVERIFY(tab);
    QCOMPARE(tab->title(), path);
    // Whatever part of it decodes is analysed; the tab ends readable, never stuck.
    QTest::qWait(300);
    // The overlay is waited for only if the analysis has shown a sign of life, a row or a finished
    // file, within the 300 ms.
    if (tab->table()->count() > 0 || finished.count() > 0)
        QTRY_VERIFY_WITH_TIMEOUT(!tab->progressDialog()->isVisible(), 60000);
    tab->seek(5);
    tab->panel()->setSelectedIndex(3);
    QTRY_VERIFY(!tab->faceViewer()->isFetching());
    // The whole clip has 200 frames, as wrongFrameCounts checks, so a third of its bytes must not
    // yield more than half of them.
    QVERIFY(tab->table()->count() <= 100);
}

void TestVideoOpen::missingSourceIsReported()
{
    SorvexMainWindow window;
    const QString path = m_dir.filePath(QStringLiteral("absent.mp4"));
    QString text;
    // Set before openSource(), which blocks while the box is open; the lambda then runs in the
    // box's own event loop. A failed check inside it leaves only the lambda, though the test is
    // still marked as failed.
    QTimer::singleShot(0, [&text] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        text = box->text();
        box->accept();
    });
    const int tabs = window.tabWidget()->count();
    window.openSource(path);
    QCOMPARE(text, QStringLiteral("Error while opening\n") + path);
    QCOMPARE(window.tabWidget()->count(), tabs);
}

void TestVideoOpen::refusedSourceLeavesTheRunningJob_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text named mp4") << QStringLiteral("text");
    QTest::newRow("empty folder") << QStringLiteral("empty");
    QTest::newRow("folder without images") << QStringLiteral("notes");
}

void TestVideoOpen::refusedSourceLeavesTheRunningJob()
{
    QFETCH(QString, kind);
    const QString video = m_dir.filePath(QStringLiteral("running-%1.mp4").arg(kind));
    QVERIFY(copyClip(video));
    QString bad = m_dir.filePath(QStringLiteral("bad-%1").arg(kind));
    if (kind == QLatin1String("text")) {
        bad += QStringLiteral(".mp4");
        // The file object ends with this block, which closes it and writes out the buffered text
        // before the window opens the path.
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a video\n");
    } else {
        QVERIFY(QDir().mkpath(bad));
        if (kind == QLatin1String("notes")) {
            QFile file(bad + QStringLiteral("/notes.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    SorvexMainWindow window;
    window.show();
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    window.openSource(video);
    VideoAnalysisWidget *tab = current(window);
    QVERIFY(tab);
    // The first row proves that the job is running; without this wait the bad source could be
    // refused before there was anything to disturb.
    QTRY_VERIFY(tab->table()->count() > 0);
    const int tabs = window.tabWidget()->count();
    QCOMPARE(openAndAnswer(window, bad), QStringLiteral("Error while opening\n") + bad);
    QCOMPARE(window.tabWidget()->count(), tabs);
    QCOMPARE(window.tab(bad), nullptr);
    QVERIFY(!SorvexSettings::instance()->getRecentSources().contains(bad));
    // The analysis under way goes on to the end of its video.
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The signal's first argument is the path analysed, so this shows that the finished job is the
    // running video and not the refused source.
    QCOMPARE(finished.first().first().toString(), video);
    QTRY_COMPARE(tab->table()->count(), 100);
}

void TestVideoOpen::singleImageGivesOneRow()
{
    const QString image = m_dir.filePath(QStringLiteral("face.jpg"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("faces/a_happy.jpg")), image));
    SorvexMainWindow window;
    window.show();
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    window.openSource(image);
    VideoAnalysisWidget *tab = current(window);
    QVERIFY(tab);
    QVERIFY(testsupport::waitForCount(finished, 1));
    // The rows may reach the table after the signal, hence a retrying comparison.
    QTRY_COMPARE(tab->table()->count(), 1);
    QCOMPARE(tab->table()->doubleValueAt(QStringLiteral("success"), 0), 1.0);
    // The suffix is added to the full name, extension included: face.jpg gives
    // face.jpg.sorvex.csv.
    QVERIFY(QFileInfo::exists(image + QStringLiteral(".sorvex.csv")));
}

void TestVideoOpen::vanishedVideoLeavesTheTabReadable()
{
    const QString video = m_dir.filePath(QStringLiteral("vanish.mp4"));
    QVERIFY(copyClip(video));
    SorvexMainWindow window;
    window.show();
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    window.openSource(video);
    VideoAnalysisWidget *tab = current(window);
    QVERIFY(testsupport::waitForCount(finished, 1));
    QTRY_COMPARE(tab->table()->count(), 100);
    const int rows = tab->panel()->rows().size();
    QVERIFY(QFile::remove(video));
    // Jumps forward and back with the file gone; a fetch that never ended would time out here.
    for (int frame : { 10, 90, 50 }) {
        tab->seek(frame);
        QTRY_VERIFY(!tab->faceViewer()->isFetching());
    }
    tab->panel()->setSelectedIndex(70);
    QCOMPARE(tab->panel()->rows().size(), rows);
    QCOMPARE(tab->table()->count(), 100);
}

void TestVideoOpen::closedTabsWorkerIsRestarted()
{
    const QString first = m_dir.filePath(QStringLiteral("first.mp4"));
    const QString second = m_dir.filePath(QStringLiteral("second.mp4"));
    QVERIFY(copyClip(first));
    QVERIFY(copyClip(second));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    SorvexMainWindow window;
    window.show();
    // One spy covers both openings, so its count is cumulative: 1 after the first clip, 2 after
    // the second.
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);
    window.openSource(first);
    QVERIFY(testsupport::waitForCount(finished, 1));
    // Closing the tab stops the shared worker; the next opening starts it again.
    window.tabWidget()->tabCloseRequested(window.tabWidget()->currentIndex());
    // Checked without waiting, so the stop has to be complete by the time the close request
    // returns. The same goes for the start after the next opening.
    QVERIFY(!worker->isWorking());
    window.openSource(second);
    QVERIFY(worker->isWorking());
    QVERIFY(testsupport::waitForCount(finished, 2));
    QTRY_COMPARE(current(window)->table()->count(), 100);
}

void TestVideoOpen::wrongFrameCounts_data()
{
    QTest::addColumn<quint32>("count");
    // The length of the panel's time line, which may differ from the table's rows: a header
    // claiming a million gives 1,000,000 places on the panel and still 200 rows.
    QTest::addColumn<int>("timeline");
    // A count that can be true holds the timeline; one that cannot leaves the frames read.
    QTest::newRow("a million") << quint32(1000000) << 1000000;
    QTest::newRow("none") << quint32(0) << 200;
    // The largest 32-bit count, 4,294,967,295; it does not fit a signed 32-bit int, where the same
    // bits read as -1.
    QTest::newRow("2^32 - 1") << quint32(0xffffffffu) << 200;
    // Too few: OpenCV's reader stops at such a count, the file's index does not.
    QTest::newRow("one") << quint32(1) << 200;
}

// The 200 frames of the clip, whatever its header claims.
void TestVideoOpen::wrongFrameCounts()
{
    QFETCH(quint32, count);
    QFETCH(int, timeline);
    const QString video = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".avi");
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("clips/c-roll.avi")), video));
    // The header is altered in the copy, before the window sees it, so the fixture keeps its true
    // count.
    QVERIFY(testsupport::setAviFrameCount(video, count));
    SorvexMainWindow window;
    window.show();
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    window.openSource(video);
    VideoAnalysisWidget *tab = current(window);
    QVERIFY(tab);
    QVERIFY(testsupport::waitForCount(finished, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!tab->progressDialog()->isVisible(), 60000);
    QCOMPARE(tab->table()->count(), 200);
    QVERIFY(QFileInfo::exists(video + QStringLiteral(".sorvex.csv")));
    // The last frame, a jump back and a jump forward. A position clamped to the header's count
    // would already fail at 199 in the row that claims one frame.
    for (int frame : { 199, 10, 120 }) {
        tab->seek(frame);
        QTRY_VERIFY(!tab->faceViewer()->isFetching());
        QCOMPARE(tab->faceViewer()->requestedPosition(), frame);
    }
    tab->panel()->setSelectedIndex(150);
    QCOMPARE(tab->panel()->frameCount(), timeline);
    QVERIFY(!tab->panel()->rows().isEmpty());
    // Each value stands at its own frame number, so the row is as long as the time line and not as
    // the table.
    QCOMPARE(tab->panel()->rows().first()->values.size(), timeline);
    // The frame shown is the one FFmpeg itself decodes there.
    tab->seek(150);
    QTRY_VERIFY(!tab->faceViewer()->isFetching());
    QCOMPARE(tab->faceViewer()->requestedPosition(), 150);
    const QImage expected = ffmpegFrame(150);
    // Compares the decoded frame itself, without overlays, which allows a bound as tight as one
    // grey level on average.
    const double given = meanDifference(cvMatToQImage(tab->faceViewer()->frameAt(150)), expected);
    QVERIFY2(given < 1.0, qPrintable(QString::number(given)));
    // The overlays drawn on the frame keep it nearer FFmpeg's frame than the frame that a seek
    // held at the header's count shows, 0, and the one before, 149. The image arrives after
    // the fetch has ended.
    const QImage first = ffmpegFrame(0);
    const QImage before = ffmpegFrame(149);
    // Fetches the shown image anew at each call, because the retrying check below has to see the
    // picture that arrives late.
    const auto distances = [&] {
        const QImage shown = tab->faceViewer()->shownImage();
        return QList<double> { meanDifference(shown, expected), meanDifference(shown, first),
                               meanDifference(shown, before) };
    };
    const auto showsFrame = [&] {
        const QList<double> d = distances();
        // Frame 150 must be nearer by more than 3 grey levels than both others. Distances 2, 9 and
        // 6 pass, as 5 is below 9 and 6; 2, 9 and 4.5 fail, as 5 is not below 4.5.
        return d.at(0) + 3.0 < d.at(1) && d.at(0) + 3.0 < d.at(2);
    };
    const auto describe = [&] {
        const QList<double> d = distances();
        return QStringLiteral("%1 to frame 150, %2 to frame 0, %3 to frame 149")
            .arg(d.at(0))
            .arg(d.at(1))
            .arg(d.at(2));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(showsFrame(), qPrintable(describe()), 5000 * testsupport::slowdown());
}

QTEST_MAIN(TestVideoOpen)
#include "tst_videoopen.moc"
