/*
 * Runs the eye-tracker client against a stub HTTP service in a child process and checks what it
 * sends, what it emits and how it copes with failures. Most tests start a stub of their own, point
 * a fresh client at its address, attach signal spies and only then make the request. Canned reply
 * bodies reach the stub through a shared temporary directory, whose files each data row
 * overwrites. Replies are handled while the event loop runs, so the tests wait on spies or on the
 * list of paths the stub has received.
 */
#include "etwrapper.h"
#include "stubprocess.h"
#include "testsupport.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <memory>

// The stand-in eye-tracker service as a child process on a free loopback port.
class StubService : public StubProcess
{
public:
    explicit StubService(const QStringList &args = {})
        : StubProcess(QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub"), args)
    { }
};

// Lets a data row pick the field to compare by name. The variant keeps the field's own type, and
// an unknown name gives an invalid variant.
static QVariant sampleField(const EyeTrackerSample &s, const QString &name)
{
    const QHash<QString, QVariant> fields {
        { "distance_cm", s.distance_cm },
        { "focus", s.focus },
        { "l_pupil_mm", s.l_pupil_mm },
        { "l_pupil_x", s.l_pupil_x },
        { "l_pupil_y", s.l_pupil_y },
        { "l_x", s.l_x },
        { "l_x_px", s.l_x_px },
        { "l_y", s.l_y },
        { "l_y_px", s.l_y_px },
        { "r_pupil_mm", s.r_pupil_mm },
        { "r_pupil_x", s.r_pupil_x },
        { "r_pupil_y", s.r_pupil_y },
        { "r_x", s.r_x },
        { "r_x_px", s.r_x_px },
        { "r_y", s.r_y },
        { "r_y_px", s.r_y_px },
        { "timestamp", s.timestamp },
        { "valid", s.valid },
        { "x", s.x },
        { "x_px", s.x_px },
        { "y", s.y },
        { "y_px", s.y_px },
    };
    return fields.value(name);
}

class TestETWrapper final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sampleReplies_data();
    void sampleReplies();
    void eyesImageReplies_data();
    void eyesImageReplies();
    void requestPaths_data();
    void requestPaths();
    void recordingNamesReachTheService_data();
    void recordingNamesReachTheService();
    void commandRepliesEmitNothing();
    void httpErrors_data();
    void httpErrors();
    void stoppedService();
    void hungService();
    void commandsInTurn();
    void baseAddressFromEnvironment();

private:
    // Waits for the next finished reply of the client's network manager.
    static bool waitForReply(ETWrapper &client, int timeoutMs = 10000)
    {
        // The manager signals finished for failed replies as well as good ones, so true means only
        // that a reply ended. The spy starts counting here: call this right after the request,
        // before the event loop runs again, or the reply may be missed.
        QSignalSpy finished(client.findChild<QNetworkAccessManager *>(),
                            &QNetworkAccessManager::finished);
        return finished.wait(timeoutMs);
    }

    // Polls the last sample and the eye image once each, both expected to fail; true when
    // both replies came.
    static bool pollFailing(ETWrapper &client)
    {
        // Only the start of the line is matched, as the error text after it depends on the
        // failure.
        const QRegularExpression failed("^ETWrapper: request failed: ");
        // Each call covers one message and must come before it. QtTest fails the test if the
        // message never arrives, so this also checks that the failure is logged.
        QTest::ignoreMessage(QtDebugMsg, failed);
        client.requestLastSample();
        if (!waitForReply(client))
            return false;
        QTest::ignoreMessage(QtDebugMsg, failed);
        client.requestEyesImage();
        return waitForReply(client);
    }

    // Holds the files "lastsample" and "eyesimage", which the stub is told to answer with.
    QTemporaryDir m_replies;
};

void TestETWrapper::initTestCase()
{
    // The spies on the manager's finished signal need this type registered to record its argument.
    qRegisterMetaType<QNetworkReply *>();
    QVERIFY(m_replies.isValid());
    // Reports a stub that was not built once, here, instead of as a failure in every test.
    QVERIFY(QFile::exists(QStringLiteral(SORVEX_BIN_DIR "/sorvex-etstub")));
}

void TestETWrapper::sampleReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("double unchanged")
        << QByteArray(R"({"sample":{"x":12.75,"x_px":640.9}})") << "x" << QVariant(12.75);
    QTest::newRow("pixels truncated")
        << QByteArray(R"({"sample":{"x":12.75,"x_px":640.9}})") << "x_px" << QVariant(640);
    // Truncation, not rounding down: floor would give -4.
    QTest::newRow("negative toward zero")
        << QByteArray(R"({"sample":{"x_px":-3.5}})") << "x_px" << QVariant(-3);
    // Both pupils are in the reply with different values, so a mix-up of left and right shows in
    // this row or the next.
    QTest::newRow("right pupil x") << QByteArray(R"({"sample":{"r_pupil_x":41,"l_pupil_x":7}})")
                                   << "r_pupil_x" << QVariant(41);
    QTest::newRow("left pupil x") << QByteArray(R"({"sample":{"r_pupil_x":41,"l_pupil_x":7}})")
                                  << "l_pupil_x" << QVariant(7);
    // The value is far above the 32-bit limit of 2147483647, so it has to pass through a 64-bit
    // integer; the fraction is dropped.
    QTest::newRow("timestamp 64-bit") << QByteArray(R"({"sample":{"timestamp":1234567890123.9}})")
                                      << "timestamp" << QVariant(qint64(1234567890123));
    // An out-of-range number ends at the largest 32-bit value, 2147483647, and does not wrap
    // around.
    QTest::newRow("huge pixel clamped") << QByteArray(R"({"sample":{"y_px":1e12}})") << "y_px"
                                        << QVariant(std::numeric_limits<qint32>::max());
    // Text is not parsed as a number, even when it looks like one; the field stays at zero.
    QTest::newRow("number as string")
        << QByteArray(R"({"sample":{"x":"12.5"}})") << "x" << QVariant(0.0);
    QTest::newRow("missing key") << QByteArray(R"({"sample":{"x":1}})") << "distance_cm"
                                 << QVariant(0.0);
    // A reply without a usable sample still emits the signal, with zeroed fields. This row and the
    // next fix that, since the test waits for exactly one sample.
    QTest::newRow("no sample") << QByteArray(R"({"other":{"x":1}})") << "x" << QVariant(0.0);
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << "y_px" << QVariant(0);
    // The raw string leaves the escape to the JSON parser, which turns it into a single character
    // with code 1. That form means valid; the JSON values true, 1 and "1" in the rows below do
    // not.
    QTest::newRow("valid as \\u0001")
        << QByteArray(R"({"sample":{"valid":"\u0001"}})") << "valid" << QVariant(true);
    QTest::newRow("valid true") << QByteArray(R"({"sample":{"valid":true}})") << "valid"
                                << QVariant(false);
    QTest::newRow("valid 1") << QByteArray(R"({"sample":{"valid":1}})") << "valid"
                             << QVariant(false);
    QTest::newRow("valid \"1\"") << QByteArray(R"({"sample":{"valid":"1"}})") << "valid"
                                 << QVariant(false);
}

void TestETWrapper::sampleReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    // The file is named after the request path it answers. It is closed before the stub starts, so
    // the whole body is on disk by then.
    QFile reply(QDir(m_replies.path()).filePath("lastsample"));
    QVERIFY(reply.open(QIODevice::WriteOnly | QIODevice::Truncate));
    reply.write(body);
    reply.close();

    StubService stub({ "--replies", m_replies.path() });
    QVERIFY(stub.port() > 0);
    ETWrapper client;
    client.setBaseUrl(stub.url());
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    QSignalSpy eyes(&client, &ETWrapper::eyesRecieved);
    client.requestLastSample();
    QVERIFY(samples.wait(10000));
    QCOMPARE(samples.count(), 1);
    // A sample reply must not be taken for an eye image as well.
    QCOMPARE(eyes.count(), 0);
    const auto sample = samples.at(0).at(0).value<EyeTrackerSample>();
    QCOMPARE(sampleField(sample, field), expected);
}

void TestETWrapper::eyesImageReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // Only the data URL prefix goes; the base64 text is passed on without decoding.
    QTest::newRow("prefix removed")
        << QByteArray(R"({"image":"data:image/png;base64,iVBORw0K"})") << QByteArray("iVBORw0K");
    QTest::newRow("no prefix") << QByteArray(R"({"image":"iVBORw0K"})") << QByteArray("iVBORw0K");
    // The prefix is matched by exact case, so this one stays in place.
    QTest::newRow("prefix in other case")
        << QByteArray(R"({"image":"DATA:image/PNG;base64,iVBORw0K"})")
        << QByteArray("DATA:image/PNG;base64,iVBORw0K");
    // Both prefixes are cut, leaving AAAA and BBBB joined together.
    QTest::newRow("every occurrence")
        << QByteArray(R"({"image":"data:image/png;base64,AAAAdata:image/png;base64,BBBB"})")
        << QByteArray("AAAABBBB");
    // As with samples, a reply without a usable image still emits the signal once, here with an
    // empty array.
    QTest::newRow("no image") << QByteArray(R"({"result":true})") << QByteArray();
    QTest::newRow("image not text") << QByteArray(R"({"image":5})") << QByteArray();
    QTest::newRow("not json") << QByteArray("garbage") << QByteArray();
}

void TestETWrapper::eyesImageReplies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    QFile reply(QDir(m_replies.path()).filePath("eyesimage"));
    QVERIFY(reply.open(QIODevice::WriteOnly | QIODevice::Truncate));
    reply.write(body);
    reply.close();

    StubService stub({ "--replies", m_replies.path() });
    ETWrapper client;
    client.setBaseUrl(stub.url());
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    QSignalSpy eyes(&client, &ETWrapper::eyesRecieved);
    client.requestEyesImage();
    QVERIFY(eyes.wait(10000));
    QCOMPARE(eyes.count(), 1);
    QCOMPARE(samples.count(), 0);
    QCOMPARE(eyes.at(0).at(0).toByteArray(), expected);
}

// The operation numbers select a case of the switch in requestPaths(): 0 last sample, 1 eyes
// image, 2 calibrate, 3 start recording, and 4 falls to the default, stop recording. The argument
// is used by 2 and 3 only.
void TestETWrapper::requestPaths_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QString>("expected");

    QTest::newRow("last sample") << 0 << QVariant() << "/lastsample";
    QTest::newRow("eyes image") << 1 << QVariant() << "/eyesimage";
    QTest::newRow("calibrate 0") << 2 << QVariant(0) << "/calibrate&screen=0";
    QTest::newRow("calibrate 2") << 2 << QVariant(2) << "/calibrate&screen=2";
    QTest::newRow("stop") << 4 << QVariant() << "/stoprecord";
    // The suffix "_et.csv" is added after the video's own extension, and slashes stay unescaped.
    QTest::newRow("plain path") << 3 << QVariant("/data/rec/cam.mp4")
                                << "/startrecord&path=/data/rec/cam.mp4_et.csv";
    QTest::newRow("space") << 3 << QVariant("/data/my rec/cam.mp4")
                           << "/startrecord&path=/data/my%20rec/cam.mp4_et.csv";
    // Left bare, "?" would begin a query and "#" a fragment, and the path would end there.
    QTest::newRow("query and fragment")
        << 3 << QVariant("/r/a?b#c.mp4") << "/startrecord&path=/r/a%3Fb%23c.mp4_et.csv";
    // Arguments are separated by "&", so one inside a file name must be escaped or it would pass
    // for a second argument. The percent sign becomes %25: a bare "%41" would be decoded to "A"
    // and name another file.
    QTest::newRow("argument and percent") << 3 << QVariant("/r/a&screen=1%41.mp4")
                                          << "/startrecord&path=/r/a%26screen%3D1%2541.mp4_et.csv";
    // The name is escaped byte by byte as UTF-8, so each Cyrillic letter gives two escapes, the
    // first one %D0%B7.
    QTest::newRow("cyrillic") << 3 << QVariant(QString::fromUtf8("/r/запись.mp4"))
                              << "/startrecord&path=/r/%D0%B7%D0%B0%D0%BF%D0%B8%D1%81%D1%8C"
                                 ".mp4_et.csv";
    // The drive colon is escaped, unlike the slashes.
    QTest::newRow("windows drive") << 3 << QVariant("C:/Users/u/Rec/cam.mp4")
                                   << "/startrecord&path=C%3A/Users/u/Rec/cam.mp4_et.csv";
}

void TestETWrapper::requestPaths()
{
    QFETCH(int, operation);
    QFETCH(QVariant, argument);
    QFETCH(QString, expected);

    StubService stub;
    ETWrapper client;
    client.setBaseUrl(stub.url());
    switch (operation) {
    case 0:
        client.requestLastSample();
        break;
    case 1:
        client.requestEyesImage();
        break;
    case 2:
        client.calibrate(argument.toInt());
        break;
    case 3:
        client.startRecording(argument.toString());
        break;
    default:
        client.stopRecording();
    }
    // The request is checked as it arrived at the service, with its escapes still in place.
    QVERIFY(stub.waitForPaths(1));
    QCOMPARE(stub.paths(), QStringList { expected });
    waitForReply(client);
}

void TestETWrapper::recordingNamesReachTheService_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "cam.mp4";
    QTest::newRow("hash") << "take #2.mp4";
    QTest::newRow("question mark") << "why?.mp4";
    QTest::newRow("ampersand") << "a&b=c.mp4";
    // Decoding this name twice would turn it into "100%.mp4", so the row catches an escape too few
    // or a decode too many.
    QTest::newRow("percent") << "100%25.mp4";
    QTest::newRow("cyrillic") << QString::fromUtf8("запись 1.mp4");
}

// The service decodes the path and writes its gaze file exactly where the client asked.
void TestETWrapper::recordingNamesReachTheService()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only the name of a video; the file itself is never created.
    const QString video = dir.filePath(name);

    StubService stub;
    ETWrapper client;
    client.setBaseUrl(stub.url());
    client.startRecording(video);
    QVERIFY(waitForReply(client));
    QVERIFY2(QFile::exists(video + "_et.csv"), qPrintable(stub.paths().join(' ')));
    // The gaze file must be the only one in the folder: a name cut short or decoded wrongly would
    // leave a different entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { name + "_et.csv" });
}

void TestETWrapper::commandRepliesEmitNothing()
{
    StubService stub;
    ETWrapper client;
    client.setBaseUrl(stub.url());
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    QSignalSpy eyes(&client, &ETWrapper::eyesRecieved);
    QTemporaryDir dir;
    client.stopRecording();
    // Each command waits for its reply before the next is made, so none of them is queued here.
    QVERIFY(waitForReply(client));
    client.calibrate(1);
    QVERIFY(waitForReply(client));
    client.startRecording(dir.filePath("cam.mp4"));
    QVERIFY(waitForReply(client));
    QCOMPARE(samples.count(), 0);
    QCOMPARE(eyes.count(), 0);
    // Released replies: nothing of them stays under the manager.
    QTRY_COMPARE(client.findChildren<QNetworkReply *>().size(), 0);
}

void TestETWrapper::httpErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

// A reply with an error status must be logged and emit nothing, unlike a malformed body in a
// successful reply, which gives an empty sample or image.
void TestETWrapper::httpErrors()
{
    QFETCH(int, status);
    StubService stub({ "--error", QString::number(status) });
    ETWrapper client;
    client.setBaseUrl(stub.url());
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    QSignalSpy eyes(&client, &ETWrapper::eyesRecieved);
    QVERIFY(pollFailing(client));
    QCOMPARE(samples.count(), 0);
    QCOMPARE(eyes.count(), 0);
}

void TestETWrapper::stoppedService()
{
    StubService stub;
    // Taken while the service runs, so that the client gets an address that was in use and no
    // longer answers.
    const QUrl url = stub.url();
    stub.stop();

    ETWrapper client;
    client.setBaseUrl(url);
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    QSignalSpy eyes(&client, &ETWrapper::eyesRecieved);
    // Repeated because a failed poll must not count as pending any longer. If it did, the next
    // poll would be dropped and pollFailing() would wait for a reply in vain.
    for (int poll = 0; poll < 3; ++poll)
        QVERIFY(pollFailing(client));
    QCOMPARE(samples.count(), 0);
    QCOMPARE(eyes.count(), 0);
}

void TestETWrapper::hungService()
{
    StubService stub({ "--hang" });
    // Held by pointer so that the client can be destroyed in mid-request at the end of the test.
    auto client = std::make_unique<ETWrapper>();
    client->setBaseUrl(stub.url());
    // Short, as the stub never answers and each request has to run into this limit.
    client->setTimeout(400);
    QSignalSpy samples(client.get(), &ETWrapper::lastSampleRecieved);

    // A poll while the previous one of its kind is pending is dropped, not stacked; a
    // command is queued behind the pending one, with a line.
    client->requestLastSample();
    // Dropped without a request; the list of paths below shows a single /lastsample.
    client->requestLastSample();
    client->stopRecording();
    QTest::ignoreMessage(QtDebugMsg,
                         "ETWrapper: previous request still pending, queued: "
                         "stoprecord");
    client->stopRecording();
    // Two requests are out by now, the poll and the first stop; the second stop is still held back
    // in the client.
    QVERIFY(stub.waitForPaths(2));

    // The unanswered requests end like an unreachable service; the queued command goes out
    // once the one before it has ended, and ends the same way.
    const QRegularExpression failed("^ETWrapper: request failed: ");
    // One for each request that will fail: the poll, the first stop and the queued stop.
    QTest::ignoreMessage(QtDebugMsg, failed);
    QTest::ignoreMessage(QtDebugMsg, failed);
    QTest::ignoreMessage(QtDebugMsg, failed);
    QSignalSpy finished(client->findChild<QNetworkAccessManager *>(),
                        &QNetworkAccessManager::finished);
    QElapsedTimer elapsed;
    elapsed.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 3, 10000);
    // The first two requests end after about 400 ms and the queued one about 400 ms later, so 5 s
    // leaves ample room on a slow machine while still showing that the client's own limit applied.
    QVERIFY(elapsed.elapsed() < 5000);
    QCOMPARE(samples.count(), 0);
    QStringList paths = stub.paths();
    // The poll and the command do not wait for each other, so their order of arrival is not fixed.
    paths.sort();
    QCOMPARE(paths, (QStringList { "/lastsample", "/stoprecord", "/stoprecord" }));

    // ...and the next poll goes out again. The client may go while it is still pending.
    client->requestLastSample();
    // The fourth path is the new poll, which shows that the timed-out one no longer blocks its
    // kind.
    QVERIFY(stub.waitForPaths(4));
    client.reset();
    // Destroying the client with a reply outstanding must not emit a sample.
    QCOMPARE(samples.count(), 0);
}

void TestETWrapper::commandsInTurn()
{
    // Commands made in one go all reach the service, each after the one before it.
    StubService stub;
    ETWrapper client;
    client.setBaseUrl(stub.url());
    // The first start goes out at once; the second and third have to wait, which gives two lines.
    for (int i = 0; i < 2; ++i)
        QTest::ignoreMessage(QtDebugMsg,
                             "ETWrapper: previous request still pending, queued: startrecord");
    // The service writes each gaze file where it is told: in a folder of this run's own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList names { "one.mp4", "two.mp4", "three.mp4" };
    QStringList expected;
    for (const QString &name : names) {
        client.startRecording(dir.filePath(name));
        // The expected path is built independently of the client: everything outside the
        // unreserved characters is escaped except the slash, so the result is plain ASCII.
        expected << "/startrecord&path=" +
                QString::fromLatin1(QUrl::toPercentEncoding(dir.filePath(name + "_et.csv"), "/"));
    }
    client.stopRecording();
    // Three starts and one stop.
    QTRY_COMPARE_WITH_TIMEOUT(stub.paths().size(), 4, 10000);
    const QStringList starts = stub.paths().filter("/startrecord");
    // The starts must arrive in the order of the calls; for the stop only its arrival is checked.
    QCOMPARE(starts, expected);
    QVERIFY(stub.paths().contains("/stoprecord"));
    QStringList written = QDir(dir.path()).entryList(QDir::Files);
    written.sort();
    QCOMPARE(written, (QStringList { "one.mp4_et.csv", "three.mp4_et.csv", "two.mp4_et.csv" }));
}

void TestETWrapper::baseAddressFromEnvironment()
{
    StubService stub;
    // Set before the client is constructed and removed straight after, so the check below shows
    // that the address was read in the constructor, and later clients are not affected.
    qputenv("SORVEX_ET_URL", stub.url().toEncoded());
    ETWrapper client;
    qunsetenv("SORVEX_ET_URL");
    QCOMPARE(client.baseUrl(), stub.url());
    QSignalSpy samples(&client, &ETWrapper::lastSampleRecieved);
    client.requestLastSample();
    QVERIFY(samples.wait(10000));
    const auto sample = samples.at(0).at(0).value<EyeTrackerSample>();
    // Without a replies directory the stub answers with a sample of its own, which has this pixel
    // position and is marked valid.
    QCOMPARE(sample.x_px, 960);
    QVERIFY(sample.valid);

    // The variable is gone by now, so this is the built-in address.
    QCOMPARE(ETWrapper::defaultBaseUrl(), QUrl("http://127.0.0.1:3735"));
}

QTEST_GUILESS_MAIN(TestETWrapper)
#include "tst_etwrapper.moc"
