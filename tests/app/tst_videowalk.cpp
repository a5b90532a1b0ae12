#include "afechart.h"
#include "afeprocessingthread.h"
#include "applicationmodel.h"
#include "bestneutralframesdialog.h"
#include "controlpanel.h"
#include "emotionspanelwidget.h"
#include "emotionvocabulary.h"
#include "facedetectioncsv.h"
#include "faceframeviewer.h"
#include "graphicdata.h"
#include "graphicsconfigurationwidget.h"
#include "kimageviewer.h"
#include "languagecontext.h"
#include "neutralfacewidget.h"
#include "progressdialog.h"
#include "renderlistwidget.h"
#include "sorvexmainwindow.h"
#include "sorvexmodel.h"
#include "sorvexsettings.h"
#include "testsupport.h"
#include "videoanalysiswidget.h"
#include "videofragment.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtTest>

#include <opencv2/videoio.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>

// The road of a new user through the real main window: drop a video, watch its analysis,
// play, step, pick an interval, choose a neutral frame, suppress an emotion, export a
// fragment, drop a folder of photographs and the video again, close the program while a long
// clip is analysed and open that clip again. Every step leaves a screenshot, per language.
namespace {

// Runs the test program as the child process of the close check.
const char *const closingChildOption = "--closing-child";

// A drop of path on the window as the user makes it; false when the window refuses it.
bool sendDrop(QWidget *window, const QString &path)
{
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(path) });
    const QPoint pos = window->rect().center();
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent event(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
    return true;
}

void drop(QWidget *window, const QString &path)
{
    QVERIFY(sendDrop(window, path));
}

void mouse(EmotionsPanelWidget *panel, QEvent::Type type, Qt::MouseButton button, int frame)
{
    // Truncation can land one pixel before the frame, which the added pixel makes up for. At 2.5
    // pixels per frame, frame 3 starts at 7.5; that is cut to 7 and becomes 8, and 8 / 2.5 = 3.2
    // is frame 3 again.
    const QPoint pos(int(frame * panel->pixelsPerFrame()) + 1, 60);
    // After a release the button is no longer held, so the set of pressed buttons is empty.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, panel->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(panel, &event);
}

// Finds the button by its tool tip in the current language. The argument is the Russian source
// text, which serves as the translation key, so the same call works in both walks. Null if no tip
// matches.
QPushButton *playerButton(ControlPanel *panel, const char *toolTip)
{
    const QString text = QCoreApplication::translate("ControlPanel", toolTip);
    for (QPushButton *button : panel->findChildren<QPushButton *>())
        if (button->toolTip() == text)
            return button;
    return nullptr;
}

// Covers the frames from "from" up to but not including "to", cut off at the end of the list. Gaps
// count neither in the sum nor in the number: 10, gap, 30 gives 20. Without a usable value the
// result is 0.
double mean(const QList<int> &values, int from, int to)
{
    double sum = 0;
    int count = 0;
    for (int i = from; i < to && i < values.size(); ++i) {
        if (values.at(i) != GraphicData::gap) {
            sum += values.at(i);
            ++count;
        }
    }
    return count ? sum / count : 0;
}

// The first and last frames whose panel column shows a happy bar at least half as tall as the
// tallest one, by the pixels on screen; -1 when there is none. (A worker calibrated by an
// earlier step leaves low happy bars on neutral frames.)
QPair<int, int> happyBarFrames(EmotionsPanelWidget *panel)
{
    const QImage image = panel->grab().toImage();
    const QRect area = panel->drawingArea();
    QList<int> heights;
    for (int x = 0; x < area.width(); ++x) {
        int height = 0;
        for (int y = 0; y < area.height(); ++y)
            height += image.pixelColor(x, y) == happinessColor ? 1 : 0;
        heights << height;
    }
    const int tallest = heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend());
    int first = -1;
    int last = -1;
    for (int x = 0; tallest > 0 && x < heights.size(); ++x) {
        if (heights.at(x) * 2 < tallest)
            continue;
        const int frame = int(float(x) / panel->pixelsPerFrame());
        first = first < 0 ? frame : first;
        last = frame;
    }
    return { first, last };
}

// The extent of a bar of the bar chart, found by its colour: left and right column, top row.
struct BarExtent
{
    int left = -1;
    int right = -1;
    int top = -1;
};

BarExtent barOf(const QImage &image, const QColor &color)
{
    BarExtent bar;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y) != color)
                continue;
            if (bar.left < 0)
                bar.left = x;
            bar.right = x;
            bar.top = bar.top < 0 ? y : qMin(bar.top, y);
        }
    }
    return bar;
}

// The centre of the emotion's name under the bar chart, in the chart view's pixels.
int nameCentre(VideoAnalysisWidget *tab, int emotion)
{
    for (QLabel *label : tab->findChildren<QLabel *>()) {
        if (label->text() == emotionDisplayName(emotion) && label->isVisibleTo(tab))
            return label->mapTo(tab, label->rect().center()).x() -
                tab->barView()->mapTo(tab, QPoint()).x();
    }
    return -1;
}

// Compares display names, which depend on the language set at that moment. Null if the panel has
// no such row.
const GraphicData *happyRow(VideoAnalysisWidget *tab)
{
    for (const GraphicData *row : tab->panel()->rows())
        if (row->name == emotionDisplayName(AfeProcessingThread::happy))
            return row;
    return nullptr;
}

} // namespace

class TestVideoWalk final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void walk_data();
    void walk();
    void longClipShowsItsRows_data();
    void longClipShowsItsRows();
    void badSourcesAreRefused_data();
    void badSourcesAreRefused();
    void oneFrameVideoShowsItsFrame_data();
    void oneFrameVideoShowsItsFrame();
    void rightDragMakesAnInterval_data();
    void rightDragMakesAnInterval();
    void partialAnalysisReopened_data();
    void partialAnalysisReopened();
    void firstAnalysisCancelled_data();
    void firstAnalysisCancelled();
    void languageChangeKeepsTheRows_data();
    void languageChangeKeepsTheRows();
    void hiddenAngerKeepsTheBars_data();
    void hiddenAngerKeepsTheBars();
    void neutralChooserShowsCandidatesWhole_data();
    void neutralChooserShowsCandidatesWhole();

private:
    void shot(QWidget *widget, const QString &step);
    void closeWhileAnalysing(const QTemporaryDir &dir, const QStringList &analysed,
                             SorvexMainWindow *window);
    void closeChild(const QString &clip, int closeAt, const QString &step,
                    const QStringList &sources, int *rows);
    // The two languages as data rows.
    void languages();
    // The tab of the smiling clip in window, analysed on first use and opened on its stored
    // table afterwards.
    VideoAnalysisWidget *openSmilingClip(SorvexMainWindow *window);
    // Left-clicks the frame of the clip where happy is highest, among frames 100 to 149.
    int selectSmilingFrame(VideoAnalysisWidget *tab);
    QString m_language;
    // Clips made once for all the walks.
    QTemporaryDir m_media;
    QString m_longClip;
    QString m_oneFrame;
    QString m_smilingClip;
};

void TestVideoWalk::initTestCase()
{
    QVERIFY(m_media.isValid());
    const QString fixture = testsupport::fixture(QStringLiteral("clips/a-expressions.mp4"));
    // Five rounds of the fixture clip: 1,500 frames, a face in 225 of every 300.
    m_longClip = m_media.filePath(QStringLiteral("long.mp4"));
    QString errors;
    QVERIFY2(testsupport::runFfmpeg({ "-stream_loop", "4", "-i", fixture, "-frames:v", "1500",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", m_longClip },
                                    &errors),
             qPrintable(errors));
    // One frame of the happy part.
    m_oneFrame = m_media.filePath(QStringLiteral("one-frame.mp4"));
    QVERIFY2(testsupport::runFfmpeg({ "-ss", "5", "-i", fixture, "-frames:v", "1", "-c:v",
                                      "libx264", "-pix_fmt", "yuv420p", m_oneFrame },
                                    &errors),
             qPrintable(errors));
}

void TestVideoWalk::languages()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("ru_RU") << QStringLiteral("ru_RU");
    QTest::newRow("en_US") << QStringLiteral("en_US");
}

void TestVideoWalk::shot(QWidget *widget, const QString &step)
{
    // Gives pending layout and paint events time to run before the widget is grabbed.
    QTest::qWait(150);
    QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
    const QString name =
        QStringLiteral(SORVEX_SCREENSHOT_DIR "/walk-%1-%2.png").arg(m_language, step);
    QVERIFY(widget->grab().save(name));
}

void TestVideoWalk::walk_data()
{
    languages();
}

void TestVideoWalk::walk()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("a-expressions.mp4"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")), video));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setExportPath(dir.filePath(QStringLiteral("export")));
    settings->setGraphicSmoothing(1);
    settings->setVisibleHeaders(QStringLiteral("empty"));

    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AfeProcessingThread *worker = SorvexModel::processingThread();
    QSignalSpy finished(worker, &AfeProcessingThread::fileFinished);

    // Drop the clip: its tab opens and the analysis runs under the progress overlay.
    drop(&window, video);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(tab->title(), video);
    QTRY_VERIFY(tab->progressDialog()->isVisible());
    QTRY_VERIFY(finished.count() > 0 || tab->table()->count() > 30);
    shot(&window, QStringLiteral("1-analysing"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 120000);
    QTRY_VERIFY(!tab->progressDialog()->isVisible());
    QCOMPARE(tab->table()->count(), 300);
    const GraphicData *happy = happyRow(tab);
    QVERIFY(happy);
    QVERIFY2(mean(happy->values, 100, 150) > mean(happy->values, 0, 75) + 20,
             qPrintable(QStringLiteral("%1 %2")
                            .arg(mean(happy->values, 100, 150))
                            .arg(mean(happy->values, 0, 75))));
    shot(&window, QStringLiteral("2-rows"));

    // Play a little, pause, step once.
    ControlPanel *player = tab->controlPanel();
    playerButton(player, "Проиграть видео")->click();
    QVERIFY(tab->playTimer()->isActive());
    QTRY_VERIFY(tab->faceViewer()->requestedPosition() >= 5);
    playerButton(player, "Пауза")->click();
    QVERIFY(!tab->playTimer()->isActive());
    const int at = tab->faceViewer()->requestedPosition();
    playerButton(player, "Следующий кадр")->click();
    QCOMPARE(tab->faceViewer()->requestedPosition(), at + 1);
    shot(&window, QStringLiteral("3-playing"));

    // A right drag over the happy frames shows their pie chart.
    EmotionsPanelWidget *panel = tab->panel();
    mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, 120);
    mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, 120);
    mouse(panel, QEvent::MouseButtonPress, Qt::RightButton, 100);
    mouse(panel, QEvent::MouseMove, Qt::RightButton, 149);
    mouse(panel, QEvent::MouseButtonRelease, Qt::RightButton, 149);
    QTRY_VERIFY(tab->pieView()->isVisible());
    QCOMPARE(panel->intervalStart(), 100);
    shot(&window, QStringLiteral("4-interval"));

    // The export list takes the interval; the export writes its table and video.
    tab->addSelectionToList();
    QCOMPARE(tab->renderList()->fragments().size(), 1);
    tab->exportFragments(tab->renderList()->fragments());
    const QString name = tab->renderList()->fragments().first()->name;
    const QString folder = dir.filePath(QStringLiteral("export/a-expressions/") + name + "/");
    QVERIFY(QFileInfo::exists(folder + name + QStringLiteral(".csv")));
    cv::VideoCapture exported((folder + name + QStringLiteral(".mp4")).toStdString());
    QCOMPARE(int(exported.get(cv::CAP_PROP_FRAME_COUNT)), 49);
    shot(&window, QStringLiteral("5-exported"));

    // A neutral frame chosen among the best frames; the emotion rows are recalculated.
    const int before = finished.count();
    bool chose = false;
    QTimer::singleShot(0, this, [this, &chose] {
        QTRY_VERIFY(qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget());
        dialog->resize(700, 160);
        shot(dialog, QStringLiteral("6-best-frames"));
        QVERIFY(!dialog->buttons().isEmpty());
        dialog->buttons().first()->click();
        chose = true;
    });
    tab->showBestNeutralFrames();
    QVERIFY(chose);
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > before, 60000);
    QCOMPARE(tab->neutralFaceWidget()->caption(),
             QCoreApplication::translate("NeutralFaceWidget", "Нейтральный кадр"));
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("a-expressions_neutralFace.png"))));
    shot(&window, QStringLiteral("7-neutral"));

    // Suppress sadness on a frame; its value there does not rise. (The false sample stays
    // with the shared worker for the rest of the process, so it must not be happy, which
    // the next language's walk looks for.)
    tab->seek(125);
    QTRY_VERIFY(!tab->faceViewer()->isFetching());
    const int sadBefore = int(tab->table()->doubleValueAt(QStringLiteral("sadness"), 125));
    const int afterNeutral = finished.count();
    tab->faceViewer()->captureFalseSample(QStringLiteral("sadness"));
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > afterNeutral, 60000);
    QVERIFY(int(tab->table()->doubleValueAt(QStringLiteral("sadness"), 125)) <= sadBefore);
    shot(&window, QStringLiteral("8-suppressed"));

    // A folder of photographs: one row per image.
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos));
    const QStringList faces = QDir(testsupport::fixture(QStringLiteral("faces")))
                                  .entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name);
    for (const QString &face : faces)
        QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("faces/") + face),
                            photos + QLatin1Char('/') + face));
    const int beforeFolder = finished.count();
    const QList<int> happyBefore = happyRow(tab)->values;
    const int tabCount = window.tabWidget()->count();
    drop(&window, photos);
    auto *folderTab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(folderTab && folderTab != tab);
    QCOMPARE(folderTab->title(), photos);
    // The overlay is the analysing tab's alone.
    QTRY_VERIFY(folderTab->progressDialog()->isVisible() || finished.count() > beforeFolder);
    QVERIFY(tab->progressDialog()->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() > beforeFolder, 60000);
    QTRY_COMPARE(folderTab->table()->count(), faces.size());
    QCOMPARE(folderTab->panel()->rows().first()->values.size(), faces.size());
    QVERIFY(QFileInfo::exists(photos + QStringLiteral("/.sorvex.csv")));
    shot(&window, QStringLiteral("9-photo-folder"));
    // The video's tab took no part in the folder's analysis: it keeps its title, rows and
    // fragments, and dropping the video again selects it rather than making a second tab.
    QCOMPARE(window.tab(photos), folderTab);
    QCOMPARE(tab->title(), video);
    QCOMPARE(tab->table()->count(), 300);
    QCOMPARE(happyRow(tab)->values, happyBefore);
    QCOMPARE(tab->renderList()->fragments().size(), 1);
    QCOMPARE(tab->renderList()->fragments().first()->name, name);
    drop(&window, video);
    QCOMPARE(window.tabWidget()->currentWidget(), tab);
    QCOMPARE(window.tabWidget()->count(), tabCount + 1);
    QCOMPARE(window.tab(video), tab);
    QCOMPARE(FaceDetectionCSV(video + QStringLiteral(".sorvex.csv")).count(), 300);
    shot(&window, QStringLiteral("10-first-tab-kept"));

    closeWhileAnalysing(dir, { video, photos }, &window);
}

// The program as a user closes it: three tabs open, one of them analysing a clip of 1,500
// frames, in a process of its own that ends as the program's main does.
void TestVideoWalk::closeWhileAnalysing(const QTemporaryDir &dir, const QStringList &analysed,
                                        SorvexMainWindow *window)
{
    // A copy of the long clip, without the results another walk may have stored beside it.
    const QString clip = dir.filePath(QStringLiteral("long.mp4"));
    QVERIFY(QFile::copy(m_longClip, clip));
    QCOMPARE(int(cv::VideoCapture(clip.toStdString()).get(cv::CAP_PROP_FRAME_COUNT)), 1500);
    int rows = 0;
    closeChild(clip, 600, QStringLiteral("11-closing"), analysed, &rows);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(rows >= 100, qPrintable(QString::number(rows)));
    const FaceDetectionCSV stored(clip + QStringLiteral(".sorvex.csv"));
    QVERIFY2(stored.count() >= rows && stored.count() < 1500,
             qPrintable(QString::number(stored.count())));
    window->openSource(clip);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window->tabWidget()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(tab->title(), clip);
    QCOMPARE(tab->table()->count(), stored.count());
    QCOMPARE(tab->lowAccuracyButton()->text(),
             QCoreApplication::translate("VideoAnalysisWidget", "Низкая точность данных"));
    QTest::qWait(300);
    QVERIFY(tab->progressDialog()->isHidden());
    shot(window, QStringLiteral("12-reopened-after-close"));
}

// Runs the program in a child process that opens sources and then clip, and closes its window
// once the worker has analysed closeAt frames of the clip; rows is what the clip's tab held.
void TestVideoWalk::closeChild(const QString &clip, int closeAt, const QString &step,
                               const QStringList &sources, int *rows)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList { QString::fromLatin1(closingChildOption), m_language,
                              QString::number(closeAt), step, clip } +
                    sources);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    const int startMs = 120000 * testsupport::slowdown();
    while (!output.contains("closing ") && child.state() != QProcess::NotRunning &&
           clock.elapsed() < startMs) {
        child.waitForReadyRead(100);
        output += child.readAll();
    }
    QVERIFY2(output.contains("closing "), output.constData());
    clock.restart();
    // A second or two in the program; the bound leaves room for a loaded machine.
    const bool ended = child.waitForFinished(5000 * testsupport::slowdown());
    const qint64 endMs = clock.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    output += child.readAll();
    QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after the close").arg(endMs)));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    qDebug() << "Closed during the analysis in" << endMs << "ms";
    *rows = output.mid(output.indexOf("closing ") + 8).split('\n').first().toInt();
}

namespace {

// The child's side of closeWhileAnalysing: opens the analysed sources and the clip by drops,
// closes the window once the clip's analysis is under way and ends like the program's main.
int runClosingChild(QApplication &app, const QStringList &args)
{
    LanguageContext::setLanguage(args.value(0));
    const int closeAt = args.value(1).toInt();
    const QString step = args.value(2);
    const QString clip = args.value(3);
    int result = 0;
    {
        SorvexMainWindow window;
        window.resize(1600, 1000);
        window.show();
        QTimer::singleShot(0, &window, [&window, args, clip] {
            for (const QString &source : args.mid(4))
                sendDrop(&window, source);
            sendDrop(&window, clip);
        });
        // The worker's progress, not the rows: the user closes when the analysis is under way,
        // however far the window lags behind it.
        std::atomic<int> analysed { 0 };
        QObject::connect(
            SorvexModel::processingThread(), &AfeProcessingThread::fileProgress, &window,
            [&analysed, clip](const QString &name, int index) {
                if (name == clip)
                    analysed = index + 1;
            },
            Qt::DirectConnection);
        QTimer poll;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (analysed < closeAt) {
                if (clock.elapsed() > 120000 * testsupport::slowdown())
                    app.exit(1);
                return;
            }
            poll.stop();
            auto *tab = qobject_cast<BaseAnalysisWidget *>(window.tab(clip));
            const int rows = tab ? tab->table()->count() : 0;
            if (!step.isEmpty()) {
                QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
                window.grab().save(QStringLiteral(SORVEX_SCREENSHOT_DIR "/walk-%1-%2.png")
                                       .arg(args.value(0), step));
            }
            std::printf("closing %d\n", rows);
            std::fflush(stdout);
            window.close();
        });
        poll.start(20);
        result = app.exec();
    }
    ApplicationModel::shutDown();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int child = args.indexOf(QString::fromLatin1(closingChildOption));
    if (child > 0)
        return runClosingChild(app, args.mid(child + 1));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestVideoWalk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

void TestVideoWalk::longClipShowsItsRows_data()
{
    languages();
}

void TestVideoWalk::longClipShowsItsRows()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicSmoothing(1);
    settings->setVisibleHeaders(QStringLiteral("empty"));
    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    // The first language analyses the clip; the second opens it on its stored table.
    const bool analysed = QFileInfo::exists(m_longClip + QStringLiteral(".sorvex.csv"));
    drop(&window, m_longClip);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    if (!analysed)
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= 1, 300000 * testsupport::slowdown());
    QTRY_VERIFY(!tab->progressDialog()->isVisible());
    QCOMPARE(tab->table()->count(), 1500);
    QTest::qWait(200);

    // Sample the panel at the default zoom: a column shows a frame's bar or its gap.
    EmotionsPanelWidget *panel = tab->panel();
    QCOMPARE(panel->horizontalZoom(), 1.0f);
    const QImage image = panel->grab().toImage();
    const QRect area = panel->drawingArea();
    const int columns = qMin(area.width(), int(1500 * panel->pixelsPerFrame()));
    qInfo("panel %d px wide, %.3f px per frame", area.width(), double(panel->pixelsPerFrame()));
    const QColor grey(0x99, 0x99, 0x99);
    int bars = 0;
    int gaps = 0;
    int happy = 0;
    for (int x = 0; x < columns; ++x) {
        bool bar = false;
        bool gap = false;
        bool happyBar = false;
        for (int y = 0; y < area.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            gap = gap || c == grey;
            for (int e = 0; e < emotionCount; ++e)
                bar = bar || c == emotionColors.at(size_t(e));
            happyBar = happyBar || c == happinessColor;
        }
        bars += bar ? 1 : 0;
        gaps += gap ? 1 : 0;
        happy += happyBar ? 1 : 0;
    }
    qInfo("columns %d: with a bar %d, with a gap %d, with a happy bar %d", columns, bars, gaps,
          happy);
    // 75 of every 300 frames have no face; 50 of every 300 are happy.
    QVERIFY2(gaps > columns * 15 / 100, qPrintable(QString::number(gaps)));
    QVERIFY2(happy > columns * 12 / 100, qPrintable(QString::number(happy)));
    QVERIFY2(bars + gaps >= columns * 55 / 100, qPrintable(QString::number(bars + gaps)));
    shot(&window, QStringLiteral("20-long-clip"));
}

void TestVideoWalk::badSourcesAreRefused_data()
{
    languages();
}

void TestVideoWalk::badSourcesAreRefused()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.mp4"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a text, not a video\n");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(empty));
    SorvexSettings *settings = SorvexSettings::instance();
    const QStringList recent = settings->getRecentSources();
    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int tabs = window.tabWidget()->count();
    int step = 0;
    for (const QString &source : { text, empty }) {
        QString message;
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            message = box->text();
            shot(box, QStringLiteral("21-refused-%1").arg(++step));
            box->accept();
        });
        drop(&window, source);
        QCOMPARE(message,
                 QCoreApplication::translate("VideoAnalysisWidget", "Ошибка при открытии") +
                     QLatin1Char('\n') + source);
        QCOMPARE(window.tabWidget()->count(), tabs);
        QCOMPARE(window.tab(source), nullptr);
    }
    QCOMPARE(settings->getRecentSources(), recent);
}

void TestVideoWalk::oneFrameVideoShowsItsFrame_data()
{
    languages();
}

void TestVideoWalk::oneFrameVideoShowsItsFrame()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("one-frame.mp4"));
    QVERIFY(QFile::copy(m_oneFrame, video));
    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    drop(&window, video);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QVERIFY(testsupport::waitForCount(finished, 1));
    QTRY_COMPARE(tab->table()->count(), 1);
    QTRY_VERIFY(!tab->progressDialog()->isVisible());
    // The rows' rebuild selects frame 0 again, which the viewer reads a second time.
    tab->panel()->setSelectedIndex(0, true);
    QTRY_VERIFY(!tab->faceViewer()->isFetching());
    const QImage shown = tab->faceViewer()->shownImage();
    QVERIFY(!shown.isNull());
    double sum = 0;
    for (int y = 0; y < shown.height(); y += 8)
        for (int x = 0; x < shown.width(); x += 8)
            sum += qGray(shown.pixel(x, y));
    const double mean = sum / ((shown.height() / 8 + 1) * (shown.width() / 8 + 1));
    QVERIFY2(mean > 40, qPrintable(QString::number(mean)));
    shot(&window, QStringLiteral("22-one-frame"));
}

void TestVideoWalk::rightDragMakesAnInterval_data()
{
    languages();
}

void TestVideoWalk::rightDragMakesAnInterval()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("a-expressions.mp4"));
    QVERIFY(QFile::copy(testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")), video));
    SorvexSettings::instance()->setGraphicSmoothing(1);
    SorvexSettings::instance()->setVisibleHeaders(QStringLiteral("empty"));
    SorvexMainWindow window;
    window.resize(1600, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    drop(&window, video);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QVERIFY(testsupport::waitForCount(finished, 1, 120000 * testsupport::slowdown()));
    QTRY_VERIFY(!tab->progressDialog()->isVisible());

    // The mouse goes through the window as the platform delivers it: under X11 a right press
    // also asks for the context menu. A menu that opens during the drag is closed and noted.
    EmotionsPanelWidget *panel = tab->panel();
    QWindow *handle = window.windowHandle();
    const auto at = [&](int frame) {
        return panel->mapTo(&window, QPoint(int(frame * panel->pixelsPerFrame()) + 1, 60));
    };
    int menus = 0;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    });
    closer.start(20);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at(120));
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, at(100));
    QTest::qWait(100);
    for (int frame = 105; frame <= 150; frame += 5)
        QTest::mouseMove(handle, at(frame), 10);
    QTest::mouseRelease(handle, Qt::RightButton, Qt::NoModifier, at(150));
    QTest::qWait(100);
    closer.stop();
    QCOMPARE(menus, 0);
    QCOMPARE(panel->intervalStart(), 100);
    QCOMPARE(panel->intervalEnd(), 150);
    QTRY_VERIFY(tab->pieView()->isVisible());
    shot(&window, QStringLiteral("23-right-drag"));

    // A right click inside the interval shows the menu when the button comes up; its first
    // entry puts the interval in the export list.
    bool pressed = false;
    QString entry;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        answer.stop();
        // Seen while the button is still down, the menu came too early.
        entry = pressed ? QStringLiteral("at the press") : menu->actions().first()->text();
        menu->grab().save(
            QStringLiteral(SORVEX_SCREENSHOT_DIR "/walk-%1-14-interval-menu.png").arg(m_language));
        if (!pressed)
            menu->actions().first()->trigger();
        menu->close();
    });
    answer.start(20);
    pressed = true;
    QTest::mousePress(handle, Qt::RightButton, Qt::NoModifier, at(125));
    QTest::qWait(100);
    pressed = false;
    QTest::mouseRelease(handle, Qt::RightButton, Qt::NoModifier, at(125));
    QTRY_VERIFY(!entry.isEmpty());
    QCOMPARE(entry, QCoreApplication::translate("VideoAnalysisWidget", "Добавить в очередь"));
    QCOMPARE(tab->renderList()->fragments().size(), 1);
    QCOMPARE(tab->renderList()->fragments().first()->start, 100);
    shot(&window, QStringLiteral("25-interval-listed"));
}

void TestVideoWalk::partialAnalysisReopened_data()
{
    languages();
}

// The long clip closed at about 15 % of its analysis and opened again: its rows stand at their
// own times, the happy frames in the first seconds, the rest of the time line is empty.
void TestVideoWalk::partialAnalysisReopened()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicSmoothing(1);
    settings->setVisibleHeaders(QStringLiteral("empty"));
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("long.mp4"));
    QVERIFY(QFile::copy(m_longClip, clip));
    int rows = 0;
    // The close follows the worker's progress; a sanitized window lags further behind it, so
    // it closes later to keep the smiling frames among the rows it has.
    closeChild(clip, testsupport::slowdown() > 1 ? 450 : 225, QString(), {}, &rows);
    if (QTest::currentTestFailed())
        return;
    const int stored = FaceDetectionCSV(clip + QStringLiteral(".sorvex.csv")).count();
    qInfo("closed with %d rows, %d stored of 1500 frames", rows, stored);
    // The happy frames 100-149 are among the rows kept.
    QVERIFY2(stored >= 150 && stored < 1500, qPrintable(QString::number(stored)));

    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openSource(clip);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QCOMPARE(tab->title(), clip);
    QCOMPARE(tab->table()->count(), stored);
    QCOMPARE(tab->lowAccuracyButton()->text(),
             QCoreApplication::translate("VideoAnalysisWidget", "Низкая точность данных"));
    QCOMPARE(tab->panel()->frameCount(), 1500);
    QCOMPARE(happyRow(tab)->values.size(), 1500);
    QTest::qWait(200);
    const QPair<int, int> happy = happyBarFrames(tab->panel());
    qInfo("happy bars from frame %d (%.1f s) to frame %d (%.1f s)", happy.first, happy.first / 25.0,
          happy.second, happy.second / 25.0);
    // The clip smiles from its fourth second (frames 75-149): a stretched table would show it
    // at 20 s and later.
    QVERIFY2(happy.first >= 60 && happy.first < 150, qPrintable(QString::number(happy.first)));
    QVERIFY2(happy.second <= stored + 1, qPrintable(QString::number(happy.second)));
    shot(&window, QStringLiteral("30-partial-reopened"));
}

void TestVideoWalk::firstAnalysisCancelled_data()
{
    languages();
}

// "Отмена" on the first analysis of a clip: the rows analysed so far show at once, at their
// own times, with the low-accuracy notice.
void TestVideoWalk::firstAnalysisCancelled()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicSmoothing(1);
    settings->setVisibleHeaders(QStringLiteral("empty"));
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("long.mp4"));
    QVERIFY(QFile::copy(m_longClip, clip));
    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    drop(&window, clip);
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window.tabWidget()->currentWidget());
    QVERIFY(tab);
    QTRY_VERIFY(tab->progressDialog()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(tab->table()->count() >= 160, 120000 * testsupport::slowdown());
    QVERIFY(tab->lowAccuracyButton()->text().isEmpty());
    auto *cancel = tab->progressDialog()->findChild<QPushButton *>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(!tab->progressDialog()->isVisible());
    const int rows = tab->table()->count();
    QVERIFY2(rows >= 160 && rows < 1500, qPrintable(QString::number(rows)));
    QCOMPARE(FaceDetectionCSV(clip + QStringLiteral(".sorvex.csv")).count(), rows);
    QCOMPARE(tab->lowAccuracyButton()->text(),
             QCoreApplication::translate("VideoAnalysisWidget", "Низкая точность данных"));
    const GraphicData *happy = happyRow(tab);
    QVERIFY(happy);
    QCOMPARE(happy->values.size(), 1500);
    QVERIFY2(mean(happy->values, 100, 150) > mean(happy->values, 0, 75) + 20,
             qPrintable(QStringLiteral("%1 %2")
                            .arg(mean(happy->values, 100, 150))
                            .arg(mean(happy->values, 0, 75))));
    QTest::qWait(200);
    const QPair<int, int> bars = happyBarFrames(tab->panel());
    qInfo("happy bars from frame %d to frame %d of %d rows", bars.first, bars.second, rows);
    QVERIFY2(bars.first >= 60 && bars.first < 150, qPrintable(QString::number(bars.first)));
    QVERIFY2(bars.second <= rows + 1, qPrintable(QString::number(bars.second)));
    shot(&window, QStringLiteral("31-cancelled"));
}

VideoAnalysisWidget *TestVideoWalk::openSmilingClip(SorvexMainWindow *window)
{
    if (m_smilingClip.isEmpty()) {
        m_smilingClip = m_media.filePath(QStringLiteral("smiling.mp4"));
        if (!QFile::copy(testsupport::fixture(QStringLiteral("clips/a-expressions.mp4")),
                         m_smilingClip))
            return nullptr;
    }
    QSignalSpy finished(SorvexModel::processingThread(), &AfeProcessingThread::fileFinished);
    const bool analysed = QFileInfo::exists(m_smilingClip + QStringLiteral(".sorvex.csv"));
    if (!sendDrop(window, m_smilingClip))
        return nullptr;
    auto *tab = qobject_cast<VideoAnalysisWidget *>(window->tabWidget()->currentWidget());
    if (!tab)
        return nullptr;
    if (!analysed && !testsupport::waitForCount(finished, 1, 120000 * testsupport::slowdown()))
        return nullptr;
    if (!QTest::qWaitFor([tab] { return !tab->progressDialog()->isVisible(); }))
        return nullptr;
    return tab->table()->count() == 300 ? tab : nullptr;
}

int TestVideoWalk::selectSmilingFrame(VideoAnalysisWidget *tab)
{
    int best = 100;
    for (int frame = 100; frame < 150; ++frame) {
        if (tab->table()->doubleValueAt(QStringLiteral("happy"), frame) >
            tab->table()->doubleValueAt(QStringLiteral("happy"), best))
            best = frame;
    }
    EmotionsPanelWidget *panel = tab->panel();
    // The frame axis has its scale once the panel has been painted.
    if (!QTest::qWaitFor([panel] { return panel->pixelsPerFrame() > 0; }))
        return -1;
    mouse(panel, QEvent::MouseButtonPress, Qt::LeftButton, best);
    mouse(panel, QEvent::MouseButtonRelease, Qt::LeftButton, best);
    return best;
}

void TestVideoWalk::languageChangeKeepsTheRows_data()
{
    languages();
}

// The rows chosen in one language are the rows of the other after a change of language and a
// restart; on a smiling frame the happy bar is the tallest and stands over its name.
void TestVideoWalk::languageChangeKeepsTheRows()
{
    QFETCH(QString, language);
    m_language = language;
    const QString before =
        language == QStringLiteral("ru_RU") ? QStringLiteral("en_US") : QStringLiteral("ru_RU");
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicSmoothing(1);
    // The first run, in the other language, stores its default rows.
    QVERIFY(LanguageContext::setLanguage(before));
    settings->setVisibleHeaders(QStringLiteral("empty"));
    {
        SorvexMainWindow window;
        window.resize(1600, 1000);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(openSmilingClip(&window));
    }
    const QString stored = settings->getVisibleHeaders();
    QVERIFY(stored.contains(emotionDisplayName(AfeProcessingThread::happy) + QLatin1Char(';')));

    // The user changes the language and starts the program again.
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VideoAnalysisWidget *tab = openSmilingClip(&window);
    QVERIFY(tab);
    QCOMPARE(settings->getVisibleHeaders(), stored);
    QStringList rows;
    for (const GraphicData *row : tab->panel()->rows())
        rows << row->name;
    for (int e = 0; e < emotionCount; ++e)
        QVERIFY2(rows.contains(emotionDisplayName(e)), qPrintable(rows.join(QLatin1Char('|'))));
    QVERIFY(rows.contains(GraphicsConfigurationWidget::angleTitles().first()));
    QCOMPARE(rows.first(), emotionDisplayName(AfeProcessingThread::anger));

    const int frame = selectSmilingFrame(tab);
    QCOMPARE(tab->panel()->selectedIndex(), frame);
    QTest::qWait(150);
    const QImage bars = tab->barView()->grab().toImage();
    const BarExtent happy = barOf(bars, happinessColor);
    QVERIFY2(happy.top >= 0, "no happy bar");
    for (int e = 0; e < emotionCount; ++e) {
        const BarExtent other = barOf(bars, emotionColors.at(size_t(e)));
        if (e != AfeProcessingThread::happy && other.top >= 0)
            QVERIFY2(happy.top < other.top,
                     qPrintable(QStringLiteral("frame %1: %2 reaches row %3, happy %4")
                                    .arg(frame)
                                    .arg(emotionKeys[e])
                                    .arg(other.top)
                                    .arg(happy.top)));
    }
    const int centre = nameCentre(tab, AfeProcessingThread::happy);
    QVERIFY2(
        centre >= happy.left && centre <= happy.right,
        qPrintable(
            QStringLiteral("name at %1, bar %2..%3").arg(centre).arg(happy.left).arg(happy.right)));
    shot(&window, QStringLiteral("32-language"));
}

void TestVideoWalk::hiddenAngerKeepsTheBars_data()
{
    languages();
}

// With the anger row unticked the bar chart still shows the six emotions of the frame.
void TestVideoWalk::hiddenAngerKeepsTheBars()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexSettings *settings = SorvexSettings::instance();
    settings->setGraphicSmoothing(1);
    settings->setVisibleHeaders(QStringLiteral("empty"));
    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VideoAnalysisWidget *tab = openSmilingClip(&window);
    QVERIFY(tab);

    // The user unticks the anger box in the graph configuration.
    const QString anger = emotionDisplayName(AfeProcessingThread::anger);
    bool unticked = false;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<GraphicsConfigurationWidget *>(QApplication::activeModalWidget()));
        auto *dialog =
            qobject_cast<GraphicsConfigurationWidget *>(QApplication::activeModalWidget());
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            if (box->text() == anger) {
                box->setChecked(false);
                unticked = true;
            }
        }
        dialog->close();
    });
    tab->configureGraphs();
    QVERIFY(unticked);
    QVERIFY(!settings->getVisibleHeaders().contains(anger + QLatin1Char(';')));
    QStringList rows;
    for (const GraphicData *row : tab->panel()->rows())
        rows << row->name;
    QVERIFY(!rows.contains(anger));
    QCOMPARE(rows.first(), emotionDisplayName(AfeProcessingThread::disgust));

    const int frame = selectSmilingFrame(tab);
    QCOMPARE(tab->panel()->selectedIndex(), frame);
    QTest::qWait(150);
    for (int e = 0; e < emotionCount; ++e)
        QCOMPARE(int(tab->barChart()->barSet(e)->at(0)),
                 int(tab->table()->doubleValueAt(emotionKeys[e], frame)));
    const QImage bars = tab->barView()->grab().toImage();
    const BarExtent happy = barOf(bars, happinessColor);
    QVERIFY(happy.top >= 0);
    const int centre = nameCentre(tab, AfeProcessingThread::happy);
    QVERIFY(centre >= happy.left && centre <= happy.right);
    shot(&window, QStringLiteral("33-hidden-anger"));
}

void TestVideoWalk::neutralChooserShowsCandidatesWhole_data()
{
    languages();
}

// The best-neutral-frame chooser as it opens: every candidate whole, side by side.
void TestVideoWalk::neutralChooserShowsCandidatesWhole()
{
    QFETCH(QString, language);
    m_language = language;
    QVERIFY(LanguageContext::setLanguage(language));
    SorvexSettings::instance()->setVisibleHeaders(QStringLiteral("empty"));
    SorvexMainWindow window;
    window.showMaximized();
    window.resize(window.screen()->availableSize());
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    VideoAnalysisWidget *tab = openSmilingClip(&window);
    QVERIFY(tab);
    int shown = -1;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<BestNeutralFramesDialog *>(QApplication::activeModalWidget());
        QTRY_COMPARE(dialog->picturesPending(), 0);
        QCOMPARE(
            dialog->windowTitle(),
            QCoreApplication::translate("BestNeutralFramesDialog", "Выберите нейтральный кадр"));
        const QList<QPushButton *> buttons = dialog->buttons();
        QVERIFY(!buttons.isEmpty());
        shown = 0;
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *button = buttons.at(i);
            QCOMPARE(button->size(), QSize(100, 100));
            if (i > 0)
                QVERIFY(button->x() >= buttons.at(i - 1)->x() + 100);
            auto *picture = button->findChild<KImageViewer *>();
            QVERIFY(picture && !picture->image().isNull());
            if (button->visibleRegion().boundingRect() == button->rect())
                ++shown;
        }
        // As many whole pictures as the window shows; the list scrolls to the others.
        QVERIFY2(shown >= qMin(int(buttons.size()), 5), qPrintable(QString::number(shown)));
        shot(dialog, QStringLiteral("34-neutral-chooser"));
        dialog->reject();
    });
    tab->showBestNeutralFrames();
    QVERIFY(shown > 0);
}

#include "tst_videowalk.moc"
