/*
 * Runs the eye tracker panel against a stub service in a separate process and checks what it shows
 * for good, odd, hanging and missing replies. A test starts the stub, points the client at its
 * address and only then creates the panel, which polls by itself from that moment. Replies arrive
 * through the event loop, so results are awaited with a time limit instead of read at once. The
 * stub records the requested paths, which lets tests check what was sent and how often.
 */
#include "etwrapper.h"
#include "eyetrackerrenderer.h"
#include "eyetrackerwidget.h"
#include "languagecontext.h"
#include "livetestsupport.h"
#include "onlineanalyticswidget.h"
#include "stubprocess.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString stubProgram = QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub");

bool writeFile(const QString &path, const QByteArray &body)
{
    // The file is closed and flushed when this object goes out of scope, so the body is on disk
    // once the function returns. A failed or short write gives a different count and returns
    // false.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(body) == body.size();
}

} // namespace

class TestEyeTrackerWidget final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LanguageContext::setLanguage("ru_RU")); }
    void sampleTexts_data();
    void sampleTexts();
    void eyesPicture();
    void calibrateRequest();
    void cursorInTheLiveViewOnce();
    void hungServiceShownUnreachable();
    void stoppedServiceShownUnreachable();
    void screenshot();
};

void TestEyeTrackerWidget::sampleTexts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::newRow("screen centre")
        << QByteArray(R"({"sample":{"x":960,"y":540.25}})") << QString("X: 960\nY: 540.25");
    // Coordinates are printed with six significant digits, so large values change to exponent
    // form.
    QTest::newRow("six significant digits") << QByteArray(R"({"sample":{"x":1234567.8,"y":-0.5}})")
                                            << QString("X: 1.23457e+06\nY: -0.5");
    // A reply that can't be parsed counts as zeros, not as an unreachable service; the test checks
    // both.
    QTest::newRow("missing sample reads 0") << QByteArray("not json") << QString("X: 0\nY: 0");
}

void TestEyeTrackerWidget::sampleTexts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QTemporaryDir replies;
    // Written before the panel exists, so that its first poll already gets this body.
    QVERIFY(writeFile(replies.filePath("lastsample"), body));
    StubProcess stub(stubProgram, { "--replies", replies.path() });
    ETWrapper client;
    client.setBaseUrl(stub.url());
    // Declared last and so destroyed first, while the client it points to still exists.
    EyeTrackerWidget panel(&client);
    QTRY_COMPARE_WITH_TIMEOUT(panel.coordinatesLabel()->text(), text, 10000);
    QVERIFY(!panel.isServiceUnreachable());
}

void TestEyeTrackerWidget::eyesPicture()
{
    QTemporaryDir replies;
    StubProcess stub(stubProgram, { "--replies", replies.path() });
    ETWrapper client;
    client.setBaseUrl(stub.url());
    EyeTrackerWidget panel(&client);
    QTRY_VERIFY_WITH_TIMEOUT(!panel.eyesLabel()->pixmap(Qt::ReturnByValue).isNull(), 10000);
    // The stub's own picture is 2 x 2 pixels.
    QCOMPARE(panel.eyesLabel()->pixmap(Qt::ReturnByValue).size(), QSize(2, 2));

    // A reply that is no picture keeps the last one.
    QVERIFY(writeFile(replies.filePath("eyesimage"), R"({"image":"data:image/png;base64,AAAA"})"));
    // Counted after the bad file is in place, so later requests get the bad reply. Waiting for
    // three more ensures that at least one such reply has been handled before the picture is
    // checked again.
    const int before = stub.paths().count("/eyesimage");
    QTRY_VERIFY_WITH_TIMEOUT(stub.paths().count("/eyesimage") > before + 2, 10000);
    QCOMPARE(panel.eyesLabel()->pixmap(Qt::ReturnByValue).size(), QSize(2, 2));
}

void TestEyeTrackerWidget::calibrateRequest()
{
    StubProcess stub(stubProgram);
    ETWrapper client;
    client.setBaseUrl(stub.url());
    EyeTrackerWidget panel(&client);
    panel.calibrateButton()->click();
    // The path is compared literally, with the screen number joined by an ampersand.
    QTRY_VERIFY_WITH_TIMEOUT(stub.paths().contains("/calibrate&screen=0"), 10000);
}

void TestEyeTrackerWidget::cursorInTheLiveViewOnce()
{
    ETWrapper client;
    // No stub is started here: the list of renderers depends on the check box, not on replies.
    client.setBaseUrl(QUrl("http://127.0.0.1:9"));
    EyeTrackerWidget panel(&client);
    QCheckBox *cursor = panel.cursorCheckBox();
    QVERIFY(!cursor->isChecked());
    QVERIFY(panel.liveView()->renderers().isEmpty());
    for (int i = 0; i < 3; ++i) {
        cursor->setChecked(true);
        // Comparing the whole list also catches a marker that is added again on each round.
        QCOMPARE(panel.liveView()->renderers(), QList<OnlineRenderer *> { panel.gazeMarker() });
        cursor->setChecked(false);
        QVERIFY(panel.liveView()->renderers().isEmpty());
    }
}

void TestEyeTrackerWidget::hungServiceShownUnreachable()
{
    StubProcess stub(stubProgram, { "--hang" });
    ETWrapper client;
    client.setBaseUrl(stub.url());
    // A short limit lets several requests time out within the test.
    client.setTimeout(500);
    EyeTrackerWidget panel(&client);
    QTRY_VERIFY_WITH_TIMEOUT(panel.isServiceUnreachable(), 10000);
    QCOMPARE(panel.coordinatesLabel()->text(), QString("Сервис трекинга глаз недоступен"));
    // Polls are not stacked behind the hung ones: each kind has one request out at a time,
    // so a poll goes out only after the previous one has timed out.
    QElapsedTimer running;
    running.start();
    QTest::qWait(1500);
    // The paths are read before the clock, so the bound can't be too small for the requests
    // already counted.
    const QStringList paths = stub.paths();
    // The time really passed is used because the wait can overrun. At 1500 ms the bound is 3 + 4 =
    // 7; the extra four leave room for polls sent before the clock started.
    const int bound = int(running.elapsed() / 500) + 4;
    QVERIFY2(paths.count("/lastsample") <= bound, qPrintable(QString::number(paths.size())));
    QVERIFY(paths.count("/eyesimage") <= bound);
}

void TestEyeTrackerWidget::stoppedServiceShownUnreachable()
{
    StubProcess stub(stubProgram);
    ETWrapper client;
    client.setBaseUrl(stub.url());
    client.setTimeout(500);
    EyeTrackerWidget panel(&client);
    // A good sample has to be shown first, so that the later text proves a change and not just the
    // starting state.
    QTRY_VERIFY_WITH_TIMEOUT(panel.coordinatesLabel()->text().startsWith("X: "), 10000);
    stub.stop();
    QTRY_VERIFY_WITH_TIMEOUT(panel.isServiceUnreachable(), 10000);
    QCOMPARE(panel.coordinatesLabel()->text(), QString("Сервис трекинга глаз недоступен"));
}

void TestEyeTrackerWidget::screenshot()
{
    StubProcess stub(stubProgram);
    ETWrapper client;
    client.setBaseUrl(stub.url());
    EyeTrackerWidget panel(&client);
    panel.cursorCheckBox()->setChecked(true);
    // The gaze point is in screen pixels, so a screen-sized frame shows it.
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(QColor(40, 60, 80));
    panel.resize(480, 520);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_VERIFY_WITH_TIMEOUT(panel.coordinatesLabel()->text().startsWith("X: "), 10000);
    // The marker needs a gaze point before the frame is set, or the picture could be taken without
    // it.
    QTRY_VERIFY(!panel.gazeMarker()->gazePoint().isNull());
    panel.liveView()->setImage(frame);
    // Gives the event loop time to repaint before the panel is grabbed.
    QTest::qWait(100);
    const QString file = livetest::screenshotPath("eye-tracker-panel");
    QVERIFY(panel.grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
}

QTEST_MAIN(TestEyeTrackerWidget)
#include "tst_eyetrackerwidget.moc"
