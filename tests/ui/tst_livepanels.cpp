/*
 * Checks the bar tables, the analysis panel and the frame view with made-up values. The panel
 * cases share one AfeProcessingThread, built in initTestCase and not started here; its signals are
 * emitted by hand in place of real results. The language has to be set before a panel is built,
 * because titles are compared after translation. Colours, texts and bar values are read back from
 * the child widgets, so a change of look or format shows up here.
 */
#include "afeprocessingthread.h"
#include "emotionanalysiswidget.h"
#include "imageholder.h"
#include "languagecontext.h"
#include "livetestsupport.h"
#include "onlineanalyticswidget.h"
#include "onlinerenderer.h"
#include "progressbartable.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QtMath>
#include <QtTest>

namespace {

// Paints the whole frame in one colour and counts its calls.
class FillRenderer : public OnlineRenderer
{
public:
    explicit FillRenderer(QColor colour) : m_colour(colour) { }
    void render(QImage *image) override
    {
        ++calls;
        image->fill(m_colour);
    }
    // Tells one drawing from two, which the final colour alone can't show.
    int calls = 0;

private:
    QColor m_colour;
};

// Takes degrees and stores radians, while the panel is expected to show degrees again: 45.5 goes
// in as about 0.794 and must come out as "45°".
FaceDetection faceWithAngles(float x, float y, float z)
{
    FaceDetection detection;
    detection.success = true;
    detection.headRotation =
        QVector3D(qDegreesToRadians(x), qDegreesToRadians(y), qDegreesToRadians(z));
    return detection;
}

// Gives the values in the order of bars(). A test slot below has the same name and hides this
// function inside the class, so calls from there need the leading "::".
QList<int> barValues(const ProgressBarTable *table)
{
    QList<int> values;
    for (const QProgressBar *bar : table->bars())
        values << bar->value();
    return values;
}

} // namespace

using IntList = QList<int>;

class TestLivePanels final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void barValues_data();
    void barValues();
    void rowLooks();
    void percentageAtTheLeftInTheProgramsLook_data();
    void percentageAtTheLeftInTheProgramsLook();
    void panelRows();
    void headRotationTexts_data();
    void headRotationTexts();
    void workerResultsReachThePanel();
    void renderersDrawOverFrames();
    void screenshot();

private:
    // The panels get this as a raw pointer. They are locals of the test slots, so they are gone
    // before it is destroyed.
    std::unique_ptr<AfeProcessingThread> m_worker;
};

void TestLivePanels::initTestCase()
{
    // panelRows relies on this: it fails if the untranslated title "anger" turns up.
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    // Qt can pass a FaceDetection through a queued connection only when the type is registered, so
    // this comes before any panel connects.
    FaceDetection::registerMetaType();
    m_worker = std::make_unique<AfeProcessingThread>();
}

void TestLivePanels::barValues_data()
{
    QTest::addColumn<IntList>("values");
    QTest::addColumn<IntList>("shown");
    QTest::newRow("six") << IntList { 1, 2, 3, 4, 5, 6 } << IntList { 1, 2, 3, 4, 5, 6 };
    // Bars without a new value keep what they had, here the 50 that barValues() sets beforehand.
    QTest::newRow("four change the first four")
        << IntList { 9, 8, 7, 6 } << IntList { 9, 8, 7, 6, 50, 50 };
    QTest::newRow("eight, last two ignored")
        << IntList { 1, 1, 1, 1, 1, 1, 7, 7 } << IntList { 1, 1, 1, 1, 1, 1 };
    // A value out of range is dropped, not cut to 100: the first bar stays at 50, while the limits
    // 100 and 0 are both taken.
    QTest::newRow("above 100 leaves the bar")
        << IntList { 150, 100, 0 } << IntList { 50, 100, 0, 50, 50, 50 };
}

void TestLivePanels::barValues()
{
    QFETCH(IntList, values);
    QFETCH(IntList, shown);
    ProgressBarTable table;
    for (int i = 0; i < 6; ++i)
        table.addRow(QString::number(i), QString(), Qt::red);
    // A known start that the rows can be told from: a bar still at 50 was not touched.
    table.setDataVector(QVector<int>(6, 50));
    table.setDataVector(values.toVector());
    QCOMPARE(::barValues(&table), shown);
    // Back to 50, so that the check of setDataList can't pass on values left by setDataVector.
    table.setDataVector(QVector<int>(6, 50));
    table.setDataList(values);
    QCOMPARE(::barValues(&table), shown);
}

void TestLivePanels::rowLooks()
{
    ProgressBarTable table;
    table.addRow("plain", QString(), QColor(0xff3300));
    // The short form doubles each digit, so "#1AF" is the "#11aaff" looked for in the style sheet
    // below.
    table.addRow("tipped", "a tip", QColor("#1AF"));
    const QList<QLabel *> labels = table.findChildren<QLabel *>();
    QCOMPARE(labels.size(), 2);
    // Each label is recognised by its text, so the order in which findChildren returns them
    // doesn't matter.
    for (const QLabel *label : labels)
        QCOMPARE(label->toolTip(), label->text() == "plain" ? QString() : QString("a tip"));
    QProgressBar *bar = table.bars().at(0);
    QCOMPARE(bar->format(), QString(" %p%"));
    QCOMPARE(bar->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    // The chunk rule has to be the last one in the sheet, with the colour written in lower case.
    QVERIFY(bar->styleSheet().endsWith("QProgressBar::chunk { background-color: #ff3300}"));
    QVERIFY(table.bars().at(1)->styleSheet().contains("#11aaff"));
}

// At 0 the text lies on the bare bar; at 60 the chunk reaches beyond the quarter of the width that
// the text may use.
void TestLivePanels::percentageAtTheLeftInTheProgramsLook_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("empty bar") << 0;
    QTest::newRow("over the chunk") << 60;
}

void TestLivePanels::percentageAtTheLeftInTheProgramsLook()
{
    QFETCH(int, value);
    QFile css(":/style.css");
    QVERIFY(css.open(QIODevice::ReadOnly));
    // This sheet applies to the whole application, so it is taken off again as soon as the picture
    // is grabbed.
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    ProgressBarTable table;
    table.addRow("happy", QString(), QColor(0xffdd00));
    table.resize(400, 40);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    QProgressBar *bar = table.bars().at(0);
    bar->setValue(value);
    const QImage image = bar->grab().toImage();
    qApp->setStyleSheet(QString());

    // The text's pixels: far darker than the white bar and the yellow chunk.
    QRect text;
    // The chunk's #ffdd00 has a qGray of (255*11 + 221*16 + 0*5) / 32 = 198, well over the limit
    // of 100. Uniting one-pixel rectangles leaves the smallest rectangle around the dark pixels;
    // the null rectangle at the start adds nothing to it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                text |= QRect(x, y, 1, 1);
    // The bar's frame is lighter; only the text is that dark.
    QVERIFY(!text.isEmpty());
    // In a bar 320 pixels wide the text would have to start before pixel 40 and end before pixel
    // 80.
    QVERIFY2(text.left() < image.width() / 8 && text.right() < image.width() / 4,
             qPrintable(QString("text from %1 to %2 in %3")
                            .arg(text.left())
                            .arg(text.right())
                            .arg(image.width())));
    QVERIFY(qAbs(text.center().y() - image.height() / 2) <= 3);
}

void TestLivePanels::panelRows()
{
    EmotionAnalysisWidget panel(m_worker.get());
    QCOMPARE(panel.emotionTable()->bars().size(), 6);
    // The expected count comes from auNames(), so a longer or shorter list of names needs no
    // change here.
    QCOMPARE(panel.auTable()->bars().size(), AfeProcessingThread::auNames().size());
    QStringList titles;
    for (const QLabel *label : panel.emotionTable()->findChildren<QLabel *>())
        titles << label->text();
    QCOMPARE(titles.size(), 6);
    QVERIFY(!titles.contains("anger"));
}

void TestLivePanels::headRotationTexts_data()
{
    QTest::addColumn<bool>("face");
    QTest::addColumn<QVector3D>("angles");
    QTest::addColumn<QStringList>("texts");
    // Rounding down would give -13 for -12.7, and rounding to the nearest would give 1 for 0.9;
    // both are wrong here.
    QTest::newRow("truncated toward zero")
        << true << QVector3D(-12.7f, 3.2f, 0.9f) << QStringList { "X: -12°", "Y: 3°", "Z: 0°" };
    // -0.9 must become a plain "0", without a minus sign.
    QTest::newRow("negative below one")
        << true << QVector3D(-0.9f, 45.5f, -30.0f) << QStringList { "X: 0°", "Y: 45°", "Z: -30°" };
    // The angles are filled in on purpose: success alone decides whether they are shown.
    QTest::newRow("no face") << false << QVector3D(10, 10, 10)
                             << QStringList { "X: ?", "Y: ?", "Z: ?" };
}

void TestLivePanels::headRotationTexts()
{
    QFETCH(bool, face);
    QFETCH(QVector3D, angles);
    QFETCH(QStringList, texts);
    EmotionAnalysisWidget panel(m_worker.get());
    FaceDetection detection = faceWithAngles(angles.x(), angles.y(), angles.z());
    // Set after the helper, which marks its detection as successful in every case.
    detection.success = face;
    panel.showHeadRotation(detection);
    QStringList shown;
    for (const QLabel *label : panel.rotationLabels())
        shown << label->text();
    QCOMPARE(shown, texts);
}

void TestLivePanels::workerResultsReachThePanel()
{
    EmotionAnalysisWidget panel(m_worker.get());
    emit m_worker->afeProcessed({ 10, 20, 30, 40, 50, 60 });
    emit m_worker->auProcessed(QVector<int>(AfeProcessingThread::auNames().size(), 33));
    emit m_worker->frameProcessed(faceWithAngles(5, 6, 7));
    // The QTRY macros run the event loop while they wait, so this holds whether the panel is
    // connected directly or through the queue.
    QTRY_COMPARE(::barValues(panel.emotionTable()), (IntList { 10, 20, 30, 40, 50, 60 }));
    QTRY_COMPARE(panel.auTable()->bars().at(0)->value(), 33);
    QTRY_COMPARE(panel.rotationLabels().at(0)->text(), QString("X: 5°"));

    // A frame without a face: question marks, the bars keep the last results.
    emit m_worker->frameProcessed(FaceDetection());
    QTRY_COMPARE(panel.rotationLabels().at(2)->text(), QString("Z: ?"));
    // Read after the label has changed, so the frame without a face is known to have been handled
    // by then.
    QCOMPARE(::barValues(panel.emotionTable()), (IntList { 10, 20, 30, 40, 50, 60 }));
}

void TestLivePanels::renderersDrawOverFrames()
{
    OnlineAnalyticsWidget view;
    FillRenderer red(Qt::red);
    FillRenderer blue(Qt::blue);
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::green);

    view.setImage(frame);
    QCOMPARE(view.holder()->image().pixelColor(5, 5), QColor(Qt::green));

    // Added twice, drawn once; in the order added; the given frame stays as it was.
    view.addRenderer(&red);
    view.addRenderer(&red);
    view.addRenderer(&blue);
    QCOMPARE(view.renderers().size(), 2);
    // Red fills first and blue covers it, so a blue pixel proves the order, and the count of one
    // proves that the second adding of red was ignored.
    view.setImage(frame);
    QCOMPARE(red.calls, 1);
    QCOMPARE(view.holder()->image().pixelColor(5, 5), QColor(Qt::blue));
    QCOMPARE(frame.pixelColor(5, 5), QColor(Qt::green));

    view.removeRenderer(&blue);
    // Removing a renderer that is no longer there must do nothing; red stays in place.
    view.removeRenderer(&blue);
    view.setImage(frame);
    QCOMPARE(view.holder()->image().pixelColor(5, 5), QColor(Qt::red));
    QCOMPARE(view.renderers().size(), 1);
}

void TestLivePanels::screenshot()
{
    EmotionAnalysisWidget panel(m_worker.get());
    panel.emotionTable()->setDataVector({ 12, 3, 0, 71, 9, 25 });
    QVector<int> aus;
    // Gives 0, 17, 34, 51, 68, 85, 2 and so on: uneven bars that stay below 100, since a larger
    // value would not be shown.
    for (int i = 0; i < AfeProcessingThread::auNames().size(); ++i)
        aus << (i * 17) % 100;
    panel.auTable()->setDataVector(aus);
    panel.showHeadRotation(faceWithAngles(-12.7f, 3.2f, 0.9f));
    panel.resize(520, 520);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QString file = livetest::screenshotPath("live-analysis-panel");
    // The picture is compared with nothing; the case fails only if the panel can't be shown or the
    // file can't be saved.
    QVERIFY(panel.grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
}

// The class with Q_OBJECT stands in this source file, so the moc output has to be included after
// it.
QTEST_MAIN(TestLivePanels)
#include "tst_livepanels.moc"
