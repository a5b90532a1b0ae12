/*
 * Tests the feed that queues face detections as numbered frame records and hands them out as JSON.
 * The first group of tests calls processRequest directly and compares the compact JSON byte for
 * byte. The second runs the feed in a FeedThread and talks to it over HTTP, through curl or a raw
 * socket where the request is malformed or pipelined. The last ones cover a port already in use
 * and the single process-wide instance. A request for the frames drains the queue, so the order of
 * calls inside a test matters.
 */
#include "afeexchange.h"
#include "camera.h"
#include "camerawatcher.h"
#include "feedthread.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <functional>

namespace {

// A camera without a device, which puts itself on the list of the CameraWatcher singleton. That
// list is process-wide, so these objects live only inside the test that needs them.
class TestCamera : public Camera
{
public:
    TestCamera(const QString &moniker, const QList<QSize> &sizes)
    {
        setMoniker(moniker);
        setFrameSizes(sizes);
        CameraWatcher::Instance()->addCamera(this);
    }
};

// A status of 0 means that no complete header block came back, for instance when curl could not
// connect.
struct Reply
{
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// One request through curl; -g keeps brackets and braces of the URL as they are.
Reply curl(int port, const QString &path, const QStringList &extra = {})
{
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList { "-sS", "-g", "-i", "--max-time", "10", "--path-as-is" } + extra +
                      QStringList { QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path) });
    process.waitForFinished(15000);
    const QByteArray out = process.readAllStandardOutput();
    Reply reply;
    // curl -i prints the headers in front of the body, and the first blank line parts the two.
    const int end = out.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    reply.headers = out.left(end);
    reply.body = out.mid(end + 4);
    // Skips the nine characters of "HTTP/1.1 " and takes the three digits after them: "HTTP/1.1
    // 200 OK" gives 200.
    reply.status = reply.headers.mid(9, 3).toInt();
    return reply;
}

// Sends the bytes as they are, for requests that curl would refuse or rewrite. Gives back whatever
// arrived, or nothing when the connection fails.
QByteArray rawExchange(int port, const QByteArray &request, int replies)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(3000))
        return QByteArray();
    socket.write(request);
    socket.waitForBytesWritten(3000);
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    // Counts status lines to know how many replies have begun. The time limit of five seconds ends
    // the wait when fewer come.
    while (received.count("HTTP/1.1 ") < replies && timer.elapsed() < 5000) {
        // A read that times out on an open connection just tries again; only a closed one ends the
        // loop.
        if (!socket.waitForReadyRead(200) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        received += socket.readAll();
    }
    // The loop stops at the status line of the last reply, whose body may still be on its way.
    // This short wait lets the rest arrive.
    QTest::qWait(50);
    received += socket.readAll();
    return received;
}

// A successful detection with fixed landmarks and emotions. The landmarks span x from 10 to 40 and
// y from 20 to 70, which frameRecord expects back as the face box.
FaceDetection detection(float yaw, float pitch, float roll)
{
    FaceDetection face;
    face.success = true;
    face.landmarks = { QPoint(10, 20), QPoint(40, 25), QPoint(25, 70) };
    face.headRotation = QVector3D(yaw, pitch, roll);
    // anger, disgust, fear, happy, sadness, surprise
    face.emotions = { 1, 2, 3, 4, 5, 6 };
    return face;
}

// Takes the record numbers out of a getframes answer in the order given; an answer without frames
// gives an empty list.
QList<int> frameNumbers(const QJsonObject &answer)
{
    QList<int> numbers;
    for (const QJsonValue &frame : answer.value("frames").toArray())
        numbers.append(frame.toObject().value("frame").toInt());
    return numbers;
}

} // namespace

class TestAfeExchange : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("feed.ini")); }

private slots:
    void initTestCase()
    {
        // The debug lines of every request would drown the log of the load tests.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("hello") << "/hello" << QByteArray("{\"hello\":\"there\",\"result\":true}");
        // The path is lower-cased before it is compared, and an unknown path is echoed in its
        // lower-cased form, as the next row shows.
        QTest::newRow("hello in capitals")
            << "/HELLO" << QByteArray("{\"hello\":\"there\",\"result\":true}");
        QTest::newRow("trailing slash")
            << "/Hello/" << QByteArray("{\"action\":\"/hello/\",\"result\":false}");
        // Every setcamera request is answered with true, even one whose values are ignored;
        // cameras() checks what is really chosen.
        QTest::newRow("setcamera alone") << "/setcamera" << QByteArray("{\"result\":true}");
        QTest::newRow("setcamera and more letters")
            << "/setCameraXYZ" << QByteArray("{\"result\":true}");
        QTest::newRow("setcamera with too few values")
            << "/setcamera&i=0" << QByteArray("{\"result\":true}");
        QTest::newRow("setcamera with a negative index")
            << "/setcamera&i=-1&w=1&h=2" << QByteArray("{\"result\":true}");
        QTest::newRow("empty getframes")
            << "/getframes" << QByteArray("{\"frames\":[],\"result\":true}");
        QTest::newRow("root") << "/" << QByteArray("{\"action\":\"/\",\"result\":false}");
        QTest::newRow("empty") << "" << QByteArray("{\"action\":\"\",\"result\":false}");
        QTest::newRow("quote in the path")
            << "/a\"b" << QByteArray("{\"action\":\"/a\\\"b\",\"result\":false}");
        // Lower-casing also covers letters outside ASCII, and the answer carries them as plain
        // UTF-8 instead of escapes.
        QTest::newRow("not ASCII")
            << QString::fromUtf8("/\xd0\x9f\xd0\xa0\xd0\x98")
            << QByteArray("{\"action\":\"/\xd0\xbf\xd1\x80\xd0\xb8\",\"result\":false}");
    }
    void answers()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        AfeExchange feed(settingsFile(), 0);
        // QJsonObject keeps its keys sorted, so the compact text is stable and can be compared as
        // bytes.
        QCOMPARE(feed.processRequest(path).toJson(QJsonDocument::Compact), answer);
    }

    // Eight frames without a request give the last six, numbered 2 to 7; the next drain is
    // empty and the counter goes on.
    void queueKeepsTheNewestSix()
    {
        AfeExchange feed(settingsFile(), 0);
        for (int i = 0; i < 8; ++i)
            feed.onEmotionsDetected(detection(0, 0, 0), 640, 480);
        // Frames 0 and 1 were pushed out, but their numbers stay used up. A client can tell from a
        // gap that it missed records.
        QCOMPARE(feed.queuedFrames(), 6);
        QCOMPARE(frameNumbers(feed.processRequest("/getframes").object()),
                 (QList<int> { 2, 3, 4, 5, 6, 7 }));
        QVERIFY(frameNumbers(feed.processRequest("/getframes").object()).isEmpty());
        feed.onEmotionsDetected(detection(0, 0, 0), 640, 480);
        QCOMPARE(frameNumbers(feed.processRequest("/GetFrames").object()), QList<int> { 8 });
    }

    void frameRecord()
    {
        AfeExchange feed(settingsFile(), 0);
        // Taken before the detection, so that the time stamp must lie between this moment and the
        // check below.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        // 0.2 rad is 11.459 degrees, -0.01 rad -0.5730, 2.1537 rad 123.4.
        feed.onEmotionsDetected(detection(0.2f, 2.1537f, -0.01f), 1280, 720);
        const QJsonObject answer = feed.processRequest("/getframes").object();
        const QJsonObject frame = answer.value("frames").toArray().at(0).toObject();
        QCOMPARE(frame.value("frame").toInt(), 0);
        QVERIFY(frame.value("timestamp").toDouble() >= double(before));
        QVERIFY(frame.value("timestamp").toDouble() <= double(QDateTime::currentMSecsSinceEpoch()));
        const QJsonArray faces = frame.value("faces").toArray();
        QCOMPARE(faces.size(), 1);
        const QByteArray face =
            QJsonDocument(faces.at(0).toObject()).toJson(QJsonDocument::Compact);
        // The angles are strings with two significant digits, so 123.4 becomes "1.2e+02" and
        // 11.459 becomes "11". Both edges of the box count: the width is 40 - 10 + 1 = 31 and the
        // height 70 - 20 + 1 = 51.
        QCOMPARE(
            face,
            QByteArray(
                "{\"emotions\":{\"anger\":1,\"disgust\":2,\"fear\":3,\"happy\":4,\"sadness\":5,"
                "\"surprise\":6},\"fh\":720,\"fw\":1280,\"h\":51,\"id\":0,\"pitch\":\"1.2e+02\","
                "\"roll\":\"-0.57\",\"w\":31,\"x\":10,\"y\":20,\"yaw\":\"11\"}"));
        // Whole numbers are written as such, also the 13-digit timestamp; a record without a
        // face still carries one face object, all zero.
        feed.onEmotionsDetected(FaceDetection(), 0, 0);
        const QByteArray empty = feed.processRequest("/getframes").toJson(QJsonDocument::Compact);
        // The time stamp is the last key of the record, so the closing brace right after 13 digits
        // rules out a fraction or an exponent.
        QVERIFY2(QRegularExpression("\"timestamp\":\\d{13}\\}").match(empty).hasMatch(), empty);
        QVERIFY2(empty.contains("\"fh\":0,\"fw\":0,\"h\":0,\"id\":0,\"pitch\":\"0\",\"roll\":\"0\","
                                "\"w\":0,\"x\":0,\"y\":0,\"yaw\":\"0\""),
                 empty);
    }

    void cameras()
    {
        AfeExchange feed(settingsFile(), 0);
        {
            // Destroyed at the end of this block. It must not appear in the list below, where
            // "Front" has index 0.
            TestCamera gone(QStringLiteral("Gone"), {});
        }
        TestCamera first(QStringLiteral("Front \"cam\""), { QSize(320, 240) });
        TestCamera second(QStringLiteral("Back"), { QSize(640, 480), QSize(1280, 720) });
        QCOMPARE(feed.processRequest("/getcameras").toJson(QJsonDocument::Compact),
                 QByteArray("{\"cameras\":[{\"index\":0,\"name\":\"Front "
                            "\\\"cam\\\"\",\"sizes\":[\"320x240\"]},"
                            "{\"index\":1,\"name\":\"Back\",\"sizes\":[\"640x480\",\"1280x720\"]}],"
                            "\"result\":true}"));

        // The index counts within the getcameras answer, and the choice is kept as the camera's
        // name, a bar and the size.
        feed.processRequest("/setcamera&index=1&width=1280&height=720");
        QCOMPARE(feed.cameraChoice(), QStringLiteral("Back|1280x720"));
        // Two values instead of three, a negative index and an index past the two cameras all
        // leave the earlier choice in place.
        for (const char *ignored :
             { "/setcamera&i=1&w=2", "/setcamera&i=-1&w=2&h=3", "/setcamera&i=7&w=2&h=3" }) {
            feed.processRequest(ignored);
            QCOMPARE(feed.cameraChoice(), QStringLiteral("Back|1280x720"));
        }
        // Keys are not looked at; a value that is no number reads as index 0.
        feed.processRequest("/setcamera&x=none&=640&y=480");
        // The values count by position: "none" reads as 0 and picks the first camera, then come
        // width 640 and height 480. The size need not be one that the camera lists.
        QCOMPARE(feed.cameraChoice(), QStringLiteral("Front \"cam\"|640x480"));
    }

    // Through a real client: headers, query, method, decoding.
    void overHttp_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray hello = "{\"hello\":\"there\",\"result\":true}";
        QTest::newRow("get") << "/hello" << QStringList() << hello;
        QTest::newRow("capitals") << "/HeLLo" << QStringList() << hello;
        QTest::newRow("query") << "/hello?who=me&x=1" << QStringList() << hello;
        // The option -d turns the request into a POST with a body; the answer is the same as for a
        // GET.
        QTest::newRow("post") << "/hello" << QStringList { "-d", "a=1" } << hello;
        // %68 is the letter h, so the path is decoded before it is compared.
        QTest::newRow("percent-encoded") << "/%68ello" << QStringList() << hello;
        QTest::newRow("trailing slash") << "/hello/" << QStringList()
                                        << QByteArray("{\"action\":\"/hello/\",\"result\":false}");
        // The decoding turns a plus into a space even in the path, so this is not the getframes
        // request.
        QTest::newRow("plus is a space")
            << "/get+Frames" << QStringList()
            << QByteArray("{\"action\":\"/get frames\",\"result\":false}");
        QTest::newRow("utf-8") << "/%D0%9F%D1%80" << QStringList()
                               << QByteArray("{\"action\":\"/\xd0\xbf\xd1\x80\",\"result\":false}");
    }
    void overHttp()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, answer);
        FeedThread thread(settingsFile());
        thread.startAndWait();
        // The port is read only after startAndWait has returned; the tests take whatever port the
        // feed reports instead of a fixed one.
        QVERIFY(thread.port() > 0);
        const Reply reply = curl(thread.port(), path, options);
        QVERIFY(reply.headers.startsWith("HTTP/1.1 "));
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.body, answer);
        // The header block was cut before the blank line, so its last header has no line end. The
        // checks therefore look only for the line break in front of the name.
        QVERIFY2(reply.headers.contains("\r\nAccess-Control-Allow-Origin: *"), reply.headers);
        QVERIFY2(reply.headers.contains("\r\nContent-Type: text/json; charset=UTF-8"),
                 reply.headers);
    }

    // Bad requests are the listener's business; the feed answers on afterwards, also a
    // pipelined pair on one connection.
    void answersAfterBadRequests()
    {
        FeedThread thread(settingsFile());
        thread.startAndWait();
        const int port = thread.port();
        // Not a request line at all, so the listener itself answers with 400. The next request is
        // well formed but has an encoded null character in its path, which is refused the same
        // way.
        QVERIFY(rawExchange(port, "GARBAGE\r\n\r\n", 1).contains(" 400 "));
        QVERIFY(
            rawExchange(port, "GET /hello%00x HTTP/1.1\r\nHost: x\r\n\r\n", 1).contains(" 400 "));
        // Each header takes 7 characters besides its number, so 10000 of them add 70000 + 38890 =
        // 108890 bytes.
        QByteArray many = "GET /hello HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < 10000; ++i)
            many += "X-" + QByteArray::number(i) + ": y\r\n";
        // Within the size limit: an ordinary request, however many headers it has.
        QVERIFY(rawExchange(port, many + "\r\n", 1).startsWith("HTTP/1.1 200 "));
        // Both requests go out in one write. The replies must come back in the order of the
        // requests, so the position of the second body is compared with that of the first.
        const QByteArray pair = rawExchange(
            port,
            "GET /hello HTTP/1.1\r\nHost: x\r\n\r\nGET /getframes HTTP/1.1\r\nHost: x\r\n\r\n", 2);
        const int first = pair.indexOf("{\"hello\":\"there\",\"result\":true}");
        QVERIFY2(first > 0, pair);
        QVERIFY(pair.indexOf("{\"frames\":[],\"result\":true}") > first);
        // A new connection after all of the above shows that the feed still answers.
        QCOMPARE(curl(port, "/hello").body, QByteArray("{\"hello\":\"there\",\"result\":true}"));
    }

    // 50 clients drain at once while frames keep coming: no record is handed out twice.
    void parallelDrains()
    {
        // Frames enter from the producer thread while requests are answered elsewhere, so the
        // queue and its counter are used from several threads at once.
        FeedThread thread(settingsFile());
        thread.startAndWait();
        AfeExchange *feed = thread.feed();
        // Shared with the producer thread, hence atomic: one flag to stop it and one count of the
        // frames handed in.
        std::atomic<bool> producing { true };
        std::atomic<int> produced { 0 };
        QThread *producer = QThread::create([&] {
            while (producing) {
                feed->onEmotionsDetected(detection(0, 0, 0), 640, 480);
                ++produced;
                QThread::usleep(200);
            }
        });
        producer->start();

        QList<QProcess *> clients;
        // curl writes a line break after each answer, so the output of one client splits into one
        // JSON document per line.
        QStringList args { "-sS", "--max-time", "20", "-w", "\n" };
        // Each client asks 20 times, which makes 50 * 20 = 1000 requests in all.
        for (int i = 0; i < 20; ++i)
            args << QStringLiteral("http://127.0.0.1:%1/getframes").arg(thread.port());
        for (int i = 0; i < 50; ++i) {
            auto *client = new QProcess(this);
            client->start(QStringLiteral("curl"), args);
            clients.append(client);
        }
        QList<int> received;
        int answers = 0;
        for (QProcess *client : clients) {
            QVERIFY(client->waitForFinished(30000));
            for (const QByteArray &line : client->readAllStandardOutput().split('\n')) {
                if (line.isEmpty())
                    continue;
                const QJsonObject answer = QJsonDocument::fromJson(line).object();
                QCOMPARE(answer.value("result").toBool(), true);
                const QList<int> numbers = frameNumbers(answer);
                // Within one answer the records keep the order in which they were queued. Repeats
                // are looked for further down, over all answers together.
                QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
                received += numbers;
                ++answers;
            }
            delete client;
        }
        // The producer has to be finished before the last drain. Otherwise new frames could still
        // arrive, and the count compared at the end would not be final.
        producing = false;
        producer->wait();
        delete producer;
        received += frameNumbers(feed->processRequest("/getframes").object());
        QCOMPARE(answers, 50 * 20);
        std::sort(received.begin(), received.end());
        // After sorting, a record handed out twice would show as two equal neighbours.
        QVERIFY(std::adjacent_find(received.begin(), received.end()) == received.end());
        // Makes sure that records really were handed out; with empty answers alone the check for
        // repeats would prove nothing.
        QVERIFY(received.size() > 50);
        // Numbering starts at 0, so after N frames the highest number can be at most N - 1.
        QVERIFY(received.last() < produced);
    }

    // A busy port is logged; the feed goes on answering in process.
    void busyPort()
    {
        // Holds a free port picked by the system for the length of the test, so that the feed
        // finds it taken.
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost));
        // Has to be set before the feed is built, as the warning comes from its constructor. The
        // test also fails when the message does not come.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("^HttpListener: Cannot bind on port %1: ")
                                   .arg(blocker.serverPort())));
        AfeExchange feed(settingsFile(), blocker.serverPort());
        QVERIFY(!feed.isListening());
        QCOMPARE(feed.serverPort(), 0);
        QCOMPARE(feed.processRequest("/hello").toJson(QJsonDocument::Compact),
                 QByteArray("{\"hello\":\"there\",\"result\":true}"));
    }

    // The process-wide feed: "listerner.ini" in the working directory, port 31110 written
    // over any other, loopback when the file names no host, one instance.
    void processWideFeed()
    {
        // The settings file is found through the working directory, so the test moves into an
        // empty one of its own.
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // The inner block matters: QSettings writes the file when it is destroyed, which has
            // to happen before the feed reads it.
            QSettings ini(QStringLiteral("listerner.ini"), QSettings::IniFormat);
            ini.setValue("port", 1234);
            ini.setValue("readTimeout", 3000);
        }
        QVERIFY(!AfeExchange::instance());
        AfeExchange::ensureStarted();
        AfeExchange *feed = AfeExchange::instance();
        QVERIFY(feed);
        // A second call must leave the running feed alone, since other code may hold the pointer.
        AfeExchange::ensureStarted();
        QCOMPARE(AfeExchange::instance(), feed);
        {
            QSettings ini(QStringLiteral("listerner.ini"), QSettings::IniFormat);
            QCOMPARE(ini.value("port").toInt(), 31110);
            // Only the port is overwritten; the other settings of the file survive the start.
            QCOMPARE(ini.value("readTimeout").toInt(), 3000);
        }
        QVERIFY(feed->isListening());
        QCOMPARE(feed->serverPort(), 31110);
        QCOMPARE(feed->serverAddress(), QHostAddress(QHostAddress::LocalHost));
        // A second feed registers nothing and cannot bind the same port.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^HttpListener: Cannot bind on port 31110"));
        {
            // Neither building nor destroying this second feed may change the registered instance.
            AfeExchange other;
            QCOMPARE(AfeExchange::instance(), feed);
        }
        QCOMPARE(AfeExchange::instance(), feed);
        // Deleting the feed also clears the registration, so instance() is null again and not a
        // dangling pointer.
        delete feed;
        QVERIFY(!AfeExchange::instance());
        // Moves back before the temporary directory is removed at the end of the function.
        QVERIFY(QDir::setCurrent(before));
    }
};

QTEST_GUILESS_MAIN(TestAfeExchange)
#include "tst_afeexchange.moc"
