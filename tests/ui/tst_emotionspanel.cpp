/*
 * Checks the emotions panel by giving it rows of known values and comparing painted pixels,
 * emitted signals and selection state with results worked out beforehand. A typical test fills
 * m_rows, calls showPanel() to get a drawing area of exact size, then grabs an image or sends
 * mouse and wheel events at positions computed from the axis scale. The panel works on the very
 * row objects the test owns, which is why cleanup() deletes it before them. The settings singleton
 * is set once and shared by all tests, and the expected pixel positions depend on it.
 */
#include "emotionspanelwidget.h"
#include "graphicdata.h"
#include "sorvexsettings.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

// Lets QVariant carry these lists, which the list-valued test columns and the value<QList<int>>()
// calls on recorded signal arguments need.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(QList<QList<int>>)

namespace {

// Pure blue on white makes blends easy to work out: red and green fall from 255 while blue stays,
// so half way is (127, 127, 255).
const QColor blue(0, 0, 255);
const int gap = GraphicData::gap;

// Sends a mouse event to the panel at frame x of a 4-pixels-per-frame axis.
void sendMouse(QWidget *panel, QEvent::Type type, Qt::MouseButton button, int frame)
{
    // The extra 1 puts the pointer inside the frame's four pixels instead of on its edge: frame 10
    // covers x 40 to 43 and is hit at 41.
    const QPoint pos(frame * 4 + 1, 40);
    // Qt reports the buttons held after the event, so a release carries none, while a press and a
    // move in a drag carry the pressed one.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, panel->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    // sendEvent() delivers before it returns, so callers can read spies and selection state on the
    // next line, and the event may live on the stack.
    QApplication::sendEvent(panel, &event);
}

void sendWheel(QWidget *panel, int notches, Qt::KeyboardModifiers modifiers)
{
    // Qt counts 120 units of angle delta for one notch of a common wheel; a negative count turns
    // it back. Two notches go out as one event of 240, not as two events.
    QWheelEvent event(QPointF(10, 10), QPointF(panel->mapToGlobal(QPoint(10, 10))), QPoint(),
                      QPoint(0, notches * 120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(panel, &event);
}

// Compares channel by channel with a tolerance of 8, so rounding in a blend passes (127 against
// 128) while white, blue, the gap grey and the half blend stay distinct.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 &&
        qAbs(a.blue() - b.blue()) <= 8;
}

} // namespace

// Qt Test runs init(), the test and cleanup() once for each row that the slot with the same name
// plus _data adds. The helpers below are not slots, otherwise they would be run as tests.
class TestEmotionsPanel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowGeometry_data();
    void rowGeometry();
    void nothingForAnEmptyArea();
    void everyColumnIsPainted_data();
    void everyColumnIsPainted();
    void oddFrameRatesPaint_data();
    void oddFrameRatesPaint();
    void smoothing_data();
    void smoothing();
    void smoothedCacheFeedsTheSignal();
    void rulerSteps_data();
    void rulerSteps();
    void zoomFloors();
    void rightDragEmitsTheInterval();
    void rightPressInsideKeepsTheInterval();
    void leftClickClearsTheInterval();
    void contextMenuAtRelease_data();
    void contextMenuAtRelease();
    void selectionButtonsSurviveStepping();
    void gapStopsTheValueLabels();
    void screenshot();

private:
    // A panel of width x 200 drawing pixels over frames, showing the rows.
    void showPanel(int frames, int width = 400);
    QImage grabArea();

    // Created in init() and deleted in cleanup(), so selection, zoom and smoothing set by one test
    // do not reach the next.
    EmotionsPanelWidget *m_panel = nullptr;
    // Rows belong here and not in a test's locals: a failed check returns from the test early, and
    // cleanup() still frees them.
    QList<GraphicData *> m_rows;
};

void TestEmotionsPanel::initTestCase()
{
    qRegisterMetaType<QList<int>>();
    qRegisterMetaType<QList<QList<int>>>();
    // Fixed because the probes are absolute positions: with 50 px rows under a ruler of 20 px, the
    // first row spans y 20 to 70 and the second starts at 70.
    SorvexSettings::instance()->setGraphicHeight(50);
    SorvexSettings::instance()->setGraphicSmoothing(1);
    SorvexSettings::instance()->setResultsAsGraphic(true);
}

void TestEmotionsPanel::init()
{
    m_panel = new EmotionsPanelWidget;
}

void TestEmotionsPanel::cleanup()
{
    // The panel goes first because it was handed plain pointers to the rows and must not outlive
    // them.
    delete m_panel;
    m_panel = nullptr;
    qDeleteAll(m_rows);
    m_rows.clear();
}

// Adds what is in m_rows to the panel, so a test has to fill the list before the call. The frame
// count is set once the window is exposed, and the last check waits until the layout has settled
// on the size that the pixel probes assume.
void TestEmotionsPanel::showPanel(int frames, int width)
{
    for (GraphicData *row : qAsConst(m_rows))
        m_panel->addData(row);
    // The hinted thickness of the scroll bars is added on the outside, so that width x 200 is left
    // for drawing.
    m_panel->resize(width + m_panel->verticalBar()->sizeHint().width(),
                    200 + m_panel->horizontalBar()->sizeHint().height());
    m_panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel));
    m_panel->setFrameCount(frames);
    QTRY_COMPARE(m_panel->drawingArea().size(), QSize(width, 200));
}

// Crops the grab to the drawing area, so image coordinates start at its top left corner and the
// scroll bars cannot reach a probe.
QImage TestEmotionsPanel::grabArea()
{
    return m_panel->grab(m_panel->drawingArea()).toImage();
}

void TestEmotionsPanel::rowGeometry_data()
{
    // One row of 50 px from y 20 (the ruler above it), its plot area from y 32 to 70; four
    // frames of 100 px. Probes at frame 2 (x 250): the margin (y 25), the upper plot quarter
    // (y 41), the lower quarter (y 60) and below the row (y 80).
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<QColor>("margin");
    QTest::addColumn<QColor>("upper");
    QTest::addColumn<QColor>("lower");
    QTest::addColumn<QColor>("below");
    const QColor w = Qt::white;
    const QColor grey(0x99, 0x99, 0x99);
    // The middle of the plot is y 51 and each half is 19 px high. A value of 20 out of 30 rises
    // 12.7 px to about y 38, so the probe at 41 is blue and the one at 60 stays white.
    QTest::newRow("-30..30 positive rises from the middle")
        << -30 << 30 << 20 << true << w << blue << w << w;
    QTest::newRow("-30..30 negative falls from the middle")
        << -30 << 30 << -20 << true << w << w << blue << w;
    QTest::newRow("-30..30 zero draws no bar") << -30 << 30 << 0 << true << w << w << w << w;
    // Of the 38 px plot, 60 percent is 22.8 px, which puts the top of the bar near y 47: below the
    // probe at 41 and above the one at 60.
    QTest::newRow("0..100 rises from the bottom") << 0 << 100 << 60 << true << w << w << blue << w;
    // Unclipped, 300 would reach three plot heights up; the white margin at y 25 shows that the
    // bar ends at the top of the plot.
    QTest::newRow("above the range is clipped to the row")
        << 0 << 100 << 300 << true << w << blue << blue << w;
    // A bar drawn downward from the baseline at y 70 would colour the probe at 80.
    QTest::newRow("below the range is clipped to the row")
        << 0 << 100 << -80 << true << w << w << w << w;
    QTest::newRow("gap covers the whole row")
        << 0 << 100 << gap << true << grey << grey << grey << w;
    // Without the graph view the value is shown by colour and not by height, so both plot probes
    // see the same half blend.
    QTest::newRow("heat cell blends by value")
        << 0 << 100 << 50 << false << w << QColor(127, 127, 255) << QColor(127, 127, 255) << w;
    QTest::newRow("heat gap is grey") << 0 << 100 << gap << false << grey << grey << grey << w;
}

void TestEmotionsPanel::rowGeometry()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(bool, graph);
    // The value sits in frame 2 between zeros, so a bar drawn one frame off leaves x 250 white.
    m_rows << new GraphicData(QString(), { 0, 0, value, 0 }, min, max, QString(), blue);
    // The view is chosen before the panel is shown, so the first painting already uses it.
    m_panel->setViewAsGraphic(graph);
    showPanel(4);
    const QImage image = grabArea();
    const int x = 250;
    QFETCH(QColor, margin);
    QFETCH(QColor, upper);
    QFETCH(QColor, lower);
    QFETCH(QColor, below);
    QVERIFY2(near(image.pixelColor(x, 25), margin), qPrintable(image.pixelColor(x, 25).name()));
    QVERIFY2(near(image.pixelColor(x, 41), upper), qPrintable(image.pixelColor(x, 41).name()));
    QVERIFY2(near(image.pixelColor(x, 60), lower), qPrintable(image.pixelColor(x, 60).name()));
    QVERIFY2(near(image.pixelColor(x, 80), below), qPrintable(image.pixelColor(x, 80).name()));
}

void TestEmotionsPanel::nothingForAnEmptyArea()
{
    // The panel is painted without showPanel(), which would wait for a 400 x 200 area. There is
    // nothing to compare: the test passes when render() returns for each size.
    m_rows << new GraphicData(QString(), { 50, 50 }, 0, 100, QString(), blue);
    m_panel->addData(m_rows.first());
    m_panel->setTimelineMode(true, 25);
    m_panel->setFrameCount(2);
    // A splitter can squeeze one side to nothing; painting must not divide by it.
    for (const QSize &size : { QSize(300, 0), QSize(0, 300), QSize(0, 0) }) {
        m_panel->resize(size);
        // A QImage without width or height is null and cannot be painted on, so each side is at
        // least one pixel while the panel keeps its zero size.
        QImage image(qMax(size.width(), 1), qMax(size.height(), 1), QImage::Format_RGB32);
        m_panel->render(&image);
    }
}

void TestEmotionsPanel::everyColumnIsPainted_data()
{
    // At the default zoom a frame narrower than a pixel still shares a column with its
    // neighbours; every column under the frames must show one of them. Half a pixel per frame
    // is where the axis stops shrinking, so long clips in a narrow panel all land there.
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("gaps");
    // At half a pixel per frame the axis needs 750 px, more than the 700 shown, so all 700 columns
    // lie under frames.
    QTest::newRow("1500 frames in 700 px (half a pixel each)") << 1500 << 700 << false;
    QTest::newRow("1500 frames in 700 px, no face anywhere") << 1500 << 700 << true;
    QTest::newRow("800 frames in 400 px (exactly half a pixel)") << 800 << 400 << false;
    QTest::newRow("1500 frames in 1000 px (two thirds)") << 1500 << 1000 << false;
    // Fitting the clip would need a thirtieth of a pixel per frame; the axis stays at half a pixel
    // and is far wider than the panel.
    QTest::newRow("30000 frames in 1000 px") << 30000 << 1000 << false;
    QTest::newRow("300 frames in 400 px") << 300 << 400 << true;
}

void TestEmotionsPanel::everyColumnIsPainted()
{
    QFETCH(int, frames);
    QFETCH(int, width);
    QFETCH(bool, gaps);
    QList<int> values;
    for (int i = 0; i < frames; ++i)
        values << (gaps ? gap : 60);
    m_rows << new GraphicData(QString(), values, 0, 100, QString(), blue);
    showPanel(frames, width);
    const QImage image = grabArea();
    const QColor mark = gaps ? QColor(0x99, 0x99, 0x99) : blue;
    // Columns right of the last frame stay empty and are not counted. The product is rounded up
    // because a frame that covers part of a column still has to paint it.
    const int columns = qMin(width, int(std::ceil(frames * m_panel->pixelsPerFrame())));
    int painted = 0;
    // The lower half of the plot area (y 32 to 70), which a value of 60 fills.
    for (int x = 0; x < columns; ++x)
        painted += near(image.pixelColor(x, 62), mark) ? 1 : 0;
    // The selected frame's line may cover the first column.
    QVERIFY2(painted >= columns - 1,
             qPrintable(QStringLiteral("%1 of %2 columns painted").arg(painted).arg(columns)));
}

void TestEmotionsPanel::oddFrameRatesPaint_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<bool>("time");
    // Such a rate makes four frames last billions of seconds, which a ruler stepping in small
    // units would take forever to cross.
    QTest::newRow("far below one per second") << 1e-9 << true;
    QTest::newRow("infinite") << qInf() << true;
    QTest::newRow("not a number") << qQNaN() << false;
    QTest::newRow("huge, frame ruler") << 1e300 << false;
}

void TestEmotionsPanel::oddFrameRatesPaint()
{
    QFETCH(double, fps);
    QFETCH(bool, time);
    // A damaged file's frame rate must neither hang the ruler nor stop the rows.
    m_rows << new GraphicData(QString(), { 0, 0, 60, 0 }, 0, 100, QString(), blue);
    m_panel->setTimelineMode(time, fps);
    showPanel(4);
    // Frame 2 holds 60, whose bar covers y 60, so this shows that the rows were painted after the
    // ruler had dealt with the rate.
    QVERIFY(near(grabArea().pixelColor(250, 60), blue));
}

void TestEmotionsPanel::smoothing_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<int>("points");
    QTest::addColumn<QList<int>>("expected");
    // The first three values are copied as they are; later ones average themselves with the two
    // before. Index 4 sees 30, gap and 60 and gives 45, index 5 sees gap, 60 and 90 and gives 75.
    // The gap itself stays a gap.
    QTest::newRow("mean of the window, gaps left out")
        << QList<int> { 10, 20, 30, gap, 60, 90 } << 3 << QList<int> { 10, 20, 30, gap, 45, 75 };
    QTest::newRow("window longer than the row copies it")
        << QList<int> { 5, gap, 7 } << 5 << QList<int> { 5, gap, 7 };
    // Index 2 has two gaps in its window and is expected to stay a gap; index 3 leaves the gap out
    // and keeps 4.
    QTest::newRow("only gaps in the window give 0")
        << QList<int> { 1, gap, gap, 4 } << 2 << QList<int> { 1, gap, gap, 4 };
    // At index 2 the mean of -1 and -2 is -1.5, which becomes -1; rounding down would give -2.
    QTest::newRow("negative means truncate toward zero")
        << QList<int> { 0, -1, -2, -2 } << 2 << QList<int> { 0, -1, -1, -2 };
}

void TestEmotionsPanel::smoothing()
{
    QFETCH(QList<int>, values);
    QFETCH(int, points);
    QFETCH(QList<int>, expected);
    QCOMPARE(EmotionsPanelWidget::smoothValues(values, points), expected);
}

void TestEmotionsPanel::smoothedCacheFeedsTheSignal()
{
    m_rows << new GraphicData(QString(), { 10, 20, 30, gap, 60, 90 }, 0, 100, QString(), blue);
    QSignalSpy spy(m_panel, &EmotionsPanelWidget::selectedIndexChanged);
    m_panel->setSmoothing(3);
    showPanel(6);
    // The cache lives in the row object and may be filled a little later, hence the waiting
    // comparison.
    QTRY_COMPARE(m_rows.first()->smoothed, (QList<int> { 10, 20, 30, gap, 45, 75 }));
    m_panel->setSelectedIndex(5);
    // The second signal argument holds one value per row, here the smoothed 75 instead of the raw
    // 90. For the gap at index 3 the signal carries 0.
    QCOMPARE(spy.last().at(1).value<QList<int>>(), QList<int> { 75 });
    m_panel->setSelectedIndex(3);
    QCOMPARE(spy.last().at(1).value<QList<int>>(), QList<int> { 0 });
    m_panel->setSmoothing(1);
    // One point means no smoothing, and the cache is dropped within the call, so no waiting is
    // needed.
    QVERIFY(m_rows.first()->smoothed.isEmpty());
}

void TestEmotionsPanel::rulerSteps_data()
{
    QTest::addColumn<double>("raw");
    QTest::addColumn<bool>("time");
    QTest::addColumn<double>("step");
    QTest::newRow("7 s") << 7.0 << true << 10.0;
    // Steps are otherwise rounded up, as 7 to 10, but 3600 is the largest for time. Infinity ends
    // there too, so the ruler gets a finite step.
    QTest::newRow("3600.5 s") << 3600.5 << true << 3600.0;
    QTest::newRow("infinite s") << qInf() << true << 3600.0;
    QTest::newRow("0.3 frames") << 0.3 << false << 1.0;
    QTest::newRow("120 frames") << 120.0 << false << 150.0;
    // Zero is handed back unchanged, so a caller cannot count on a positive step.
    QTest::newRow("0 frames stays 0") << 0.0 << false << 0.0;
}

void TestEmotionsPanel::rulerSteps()
{
    QFETCH(double, raw);
    QFETCH(bool, time);
    QFETCH(double, step);
    QCOMPARE(EmotionsPanelWidget::rulerStep(raw, time), step);
}

void TestEmotionsPanel::zoomFloors()
{
    showPanel(100);
    // A notch changes the zoom by 0.1, and twelve are enough to run into the floor. The thirteenth
    // changes nothing, and one notch up leads to 0.2, so notches spent at the floor are not stored
    // up.
    for (int i = 0; i < 12; ++i)
        sendWheel(m_panel, -1, Qt::ControlModifier);
    QCOMPARE(m_panel->horizontalZoom(), 0.1f);
    sendWheel(m_panel, -1, Qt::ControlModifier);
    QCOMPARE(m_panel->horizontalZoom(), 0.1f);
    sendWheel(m_panel, 1, Qt::ControlModifier);
    QVERIFY(qAbs(m_panel->horizontalZoom() - 0.2f) < 1e-5f);
    // The vertical zoom has its own floor at 1.0, where it also starts.
    sendWheel(m_panel, -1, Qt::ShiftModifier);
    QCOMPARE(m_panel->verticalZoom(), 1.0f);
    sendWheel(m_panel, 2, Qt::ShiftModifier);
    QVERIFY(qAbs(m_panel->verticalZoom() - 1.2f) < 1e-5f);
}

// Lists from up to but not including to. Used as row values, they make each value equal its frame
// number, so an emitted list tells which frames were taken.
static QList<int> framesFrom(int from, int to)
{
    QList<int> list;
    for (int i = from; i < to; ++i)
        list << i;
    return list;
}

void TestEmotionsPanel::rightDragEmitsTheInterval()
{
    m_rows << new GraphicData(QString(), framesFrom(0, 100), 0, 100, QString(), blue);
    showPanel(100);
    QCOMPARE(m_panel->pixelsPerFrame(), 4.0f);
    QSignalSpy spy(m_panel, &EmotionsPanelWidget::selectedIntervalChanged);
    sendMouse(m_panel, QEvent::MouseButtonPress, Qt::RightButton, 40);
    // The press sets the anchor and emits nothing; the two moves and the release account for the
    // three signals.
    QCOMPARE(spy.count(), 0);
    sendMouse(m_panel, QEvent::MouseMove, Qt::RightButton, 20);
    sendMouse(m_panel, QEvent::MouseMove, Qt::RightButton, 10);
    sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::RightButton, 10);
    QCOMPARE(spy.count(), 3);
    // The list holds one entry per row. Dragging left from 40 to 20 gives frames 20 to 39: the
    // values come in ascending order and the higher end is left out.
    QCOMPARE(spy.at(0).at(0).value<QList<QList<int>>>().first(), framesFrom(20, 40));
    QCOMPARE(spy.at(2).at(0).value<QList<QList<int>>>().first(), framesFrom(10, 40));
    // intervalStart() and intervalEnd() are ordered whatever the direction of the drag, while
    // selectionStart() and selectionEnd() keep the order in which the ends were set.
    QCOMPARE(m_panel->intervalStart(), 10);
    QCOMPARE(m_panel->intervalEnd(), 40);
}

void TestEmotionsPanel::rightPressInsideKeepsTheInterval()
{
    m_rows << new GraphicData(QString(), framesFrom(0, 100), 0, 100, QString(), blue);
    showPanel(100);
    sendMouse(m_panel, QEvent::MouseButtonPress, Qt::RightButton, 10);
    sendMouse(m_panel, QEvent::MouseMove, Qt::RightButton, 40);
    sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::RightButton, 40);
    // Created after the drag that sets up the interval, so it counts just the signals of the press
    // and release at frame 25.
    QSignalSpy spy(m_panel, &EmotionsPanelWidget::selectedIntervalChanged);
    sendMouse(m_panel, QEvent::MouseButtonPress, Qt::RightButton, 25);
    sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::RightButton, 25);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(m_panel->selectionStart(), 10);
    QCOMPARE(m_panel->selectionEnd(), 40);
}

void TestEmotionsPanel::leftClickClearsTheInterval()
{
    m_rows << new GraphicData(QString(), framesFrom(0, 100), 0, 100, QString(), blue);
    showPanel(100);
    m_panel->setSelectedIndex(30);
    struct Click
    {
        int frame;
        int emitted;
    };
    // On the selected frame nothing is emitted; elsewhere the frame and its values are.
    for (const Click &click : { Click { 30, 0 }, Click { 50, 1 } }) {
        // A press and a release at different frames make an interval without a move in between. It
        // is made anew in each round because the left click clears it.
        sendMouse(m_panel, QEvent::MouseButtonPress, Qt::RightButton, 10);
        sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::RightButton, 40);
        QCOMPARE(m_panel->selectionEnd(), 40);
        QSignalSpy spy(m_panel, &EmotionsPanelWidget::selectedIndexChanged);
        sendMouse(m_panel, QEvent::MouseButtonPress, Qt::LeftButton, click.frame);
        sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::LeftButton, click.frame);
        QCOMPARE(spy.count(), click.emitted);
        if (click.emitted)
            QCOMPARE(spy.first().at(1).value<QList<int>>(), QList<int> { click.frame });
        QCOMPARE(m_panel->selectionStart(), -1);
        QCOMPARE(m_panel->selectionEnd(), -1);
    }
}

void TestEmotionsPanel::contextMenuAtRelease_data()
{
    // Mouse input through the panel's window, as the platform delivers it: under X11 a right
    // press also brings the context-menu request. Frames are 4 px wide; -1 is no move.
    QTest::addColumn<bool>("right");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("right click") << true << 40 << -1 << 40 << 1 << 40 << -1;
    QTest::newRow("right drag") << true << 40 << 20 << 10 << 0 << 40 << 10;
    // Having moved is what suppresses the menu, not where the button comes up: the drag ends at
    // frame 40 again, leaves 40 and 40 and asks for no menu.
    QTest::newRow("right drag back to its start") << true << 40 << 20 << 40 << 0 << 40 << 40;
    QTest::newRow("left click") << false << 40 << -1 << 40 << 0 << -1 << -1;
}

void TestEmotionsPanel::contextMenuAtRelease()
{
    QFETCH(bool, right);
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    QFETCH(int, press);
    QFETCH(int, move);
    QFETCH(int, release);
    m_rows << new GraphicData(QString(), framesFrom(0, 100), 0, 100, QString(), blue);
    // With this policy Qt turns a context-menu event into a signal that the spy can count.
    m_panel->setContextMenuPolicy(Qt::CustomContextMenu);
    showPanel(100);
    // The native window exists once the panel has been shown, so it is fetched after showPanel().
    QWindow *window = m_panel->windowHandle();
    QVERIFY(window);
    QSignalSpy menus(m_panel, &QWidget::customContextMenuRequested);
    const auto at = [](int frame) {
        return QPoint(frame * 4 + 1, 40);
    };
    QTest::mousePress(window, button, Qt::NoModifier, at(press));
    // The request is held back until the release, since at the press it is not yet known whether a
    // drag follows.
    QCOMPARE(menus.count(), 0);
    if (move >= 0)
        QTest::mouseMove(window, at(move));
    QTest::mouseRelease(window, button, Qt::NoModifier, at(release));
    QFETCH(int, requests);
    QCOMPARE(menus.count(), requests);
    if (requests)
        QCOMPARE(menus.first().first().toPoint(), at(release));
    QFETCH(int, start);
    QFETCH(int, end);
    QCOMPARE(m_panel->selectionStart(), start);
    QCOMPARE(m_panel->selectionEnd(), end);
}

void TestEmotionsPanel::selectionButtonsSurviveStepping()
{
    m_rows << new GraphicData(QString(), framesFrom(0, 100), 0, 100, QString(), blue);
    showPanel(100);
    // Start at 60, step back to 5, end: the interval 5..60, also over an earlier one.
    for (int round = 0; round < 2; ++round) {
        m_panel->setSelectedIndex(60);
        m_panel->setIntervalStartToSelected();
        // With just the start set, 55 changes of frame must leave it alone. The end is then set to
        // 5, below the start, and the interval still reads 5 to 60.
        for (int frame = 59; frame >= 5; --frame)
            m_panel->setSelectedIndex(frame);
        m_panel->setIntervalEndToSelected();
        QCOMPARE(m_panel->intervalStart(), 5);
        QCOMPARE(m_panel->intervalEnd(), 60);
    }
    // A complete interval ends with the next change of frame: no stale empty interval at 0.
    m_panel->setSelectedIndex(70);
    QCOMPARE(m_panel->selectionStart(), -1);
    QCOMPARE(m_panel->selectionEnd(), -1);
}

void TestEmotionsPanel::gapStopsTheValueLabels()
{
    // Two rows; the selected frame 1 is a gap in the top row, so neither row gets a label:
    // the bottom row's plot at frame 1 stays free of the label's black text.
    m_rows << new GraphicData(QString(), { 0, gap, 0, 0 }, 0, 100, QString(), blue);
    m_rows << new GraphicData(QString(), { 0, 0, 0, 0 }, 0, 100, QStringLiteral("%"), blue);
    showPanel(4);
    m_panel->setSelectedIndex(1);
    QImage image = grabArea();
    // Counts pixels with a grey value below 60. Pure blue has a grey value of 39 and would count
    // as dark, so the bottom row holds zeros, which draw no bar.
    auto darkPixels = [](const QImage &img, const QRect &rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                count += qGray(img.pixel(x, y)) < 60;
        return count;
    };
    // Frame 1 covers x 100 to 199 and the bottom row's plot starts at y 82, 12 px below the row's
    // top; starting at x 103 keeps clear of the frame's left edge.
    const QRect secondLabel(103, 82, 38, 30);
    QCOMPARE(darkPixels(image, secondLabel), 0);
    // Written straight into the object the panel shows. With the gap gone, the label must appear
    // in the bottom row as well, which proves that the rectangle looks at the right place.
    m_rows.first()->values[1] = 0;
    m_panel->setSelectedIndex(1, true);
    image = grabArea();
    QVERIFY(darkPixels(image, secondLabel) > 0);
}

void TestEmotionsPanel::screenshot()
{
    // The panel with made-up emotion, AU and head-angle rows; the real results of a clip are
    // shown by the analysis tab's screenshots.
    const QStringList names { "anger", "happy", "AU12 Lip Corner Puller", "Поворот (y)" };
    for (int r = 0; r < names.size(); ++r) {
        QList<int> values;
        // Frames 0 to 9, 97 to 106, 194 to 203 and 291 to 299 become gaps; the others follow a
        // sine between 5 and 95 that gets slower from row to row.
        for (int i = 0; i < 300; ++i)
            values << (i % 97 < 10 ? gap : int(50 + 45 * std::sin(i / (10.0 + r * 7))));
        const bool angle = r == 3;
        m_rows << new GraphicData(names.at(r), values, angle ? -30 : 0, angle ? 30 : 100,
                                  angle ? QStringLiteral("º") : QStringLiteral("%"),
                                  QColor::fromHsv(r * 80, 200, 220));
    }
    m_panel->setTimelineMode(true, 25);
    showPanel(300);
    m_panel->setSelectedIndex(120);
    sendMouse(m_panel, QEvent::MouseButtonPress, Qt::RightButton, 20);
    sendMouse(m_panel, QEvent::MouseButtonRelease, Qt::RightButton, 60);
    // save() does not create directories. The macro has to be a string literal, because the file
    // name is joined to it at compile time.
    QDir().mkpath(QStringLiteral(SORVEX_SCREENSHOT_DIR));
    QVERIFY(m_panel->grab().save(QStringLiteral(SORVEX_SCREENSHOT_DIR "/panel-rows.png")));
}

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestEmotionsPanel)
#include "tst_emotionspanel.moc"
