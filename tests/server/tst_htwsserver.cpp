/*
 * Tests the server classes inside the test process, using small command classes whose run counts
 * and results can be read directly. A typical test reserves two ports, creates a server on them,
 * fills its command list, calls updateCommandReference() and then start(), and talks to it through
 * curl, raw sockets or WebSocket clients. The waits in between keep the event loop turning, which
 * a server on the same thread needs in order to answer. The command objects are mostly locals that
 * the server merely points to, so they stay owned by the test.
 */
#include "apiactionhandler.h"
#include "apireferencebuilder.h"
#include "htwscommand.h"
#include "htwscommandcategory.h"
#include "htwsserver.h"
#include "khttpserver.h"
#include "servertestsupport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <atomic>

using servertest::curl;

namespace {

// Counts its runs; with a body it says so.
class Count : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer, QJsonObject &result, QMap<QString, QString> &) override
    {
        // The counter goes up before it is stored, so the first run reports 1.
        result.insert("runs", ++runs);
        return true;
    }
    // Atomic, so the count stays right whichever thread runs the command.
    std::atomic<int> runs { 0 };
};

class StartRecord : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    bool processCommand(Referrer referrer, QJsonObject &result,
                        QMap<QString, QString> &args) override
    {
        QString name = "path";
        result.insert("path", argumentCaseInsensitive(args, name, "none"));
        // Stored as a number so that tests can compare it: 0 for HttpReferrer, 1 for a manual
        // message.
        result.insert("referrer", int(referrer));
        return true;
    }
};

// A second class of the same name in another scope: the later one in the list wins.
namespace other {
class StartRecord : public HTWSCommand
{
    Q_OBJECT
public:
    using HTWSCommand::HTWSCommand;
    // Given in upper case, yet manualMessages reaches it as StartRecord, so the lookup must ignore
    // the case of this name too.
    QString name() const override { return "STARTRECORD"; }
    bool processCommand(Referrer, QJsonObject &result, QMap<QString, QString> &) override
    {
        result.insert("other", true);
        return true;
    }
};
} // namespace other

// No Q_OBJECT: named after its nearest base with meta-object data.
class Unnamed : public StartRecord
{
public:
    using StartRecord::StartRecord;
};

// Supplies the texts for the reference page: quotes, a repeated argument name and a port
// placeholder, each of which the page has to convert.
class Described : public HTWSCommand
{
    Q_OBJECT
public:
    // The category may be null, which leaves the command outside every category.
    Described(const QString &description, HTWSCommandCategory *category, bool secret = false)
        : HTWSCommand(nullptr, category), m_description(description), m_secret(secret)
    { }
    bool isSecret() const override { return m_secret; }
    bool processCommand(Referrer, QJsonObject &, QMap<QString, QString> &) override { return true; }
    QString getDescription() const override { return m_description; }
    QMap<QString, QString> getArgumentDescriptions() const override
    {
        // The later of the two b entries replaces the earlier one, and the map sorts a before b,
        // so the page lists a first.
        return createArgs({ { "b", "second" }, { "a", "first \"quoted\"" }, { "b", "replaced" } });
    }
    QMap<QString, QString> getReturnsDescriptions() const override
    {
        return m_secret ? QMap<QString, QString>() : createArgs({ { "r", "$port" } });
    }
    // Lets the tests call the inherited argument lookup directly, without running a command.
    static QVariant any(QStringList names, QString &found, QJsonObject &result,
                        QMap<QString, QString> &args)
    {
        return getAnyArgumentOrErrorIfNeeded(names, found, result, args);
    }

private:
    QString m_description;
    bool m_secret;
};

QJsonObject json(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Each test builds its own servers on its own ports and subfolder, so they do not disturb each
// other. The exception is the reference page, which is kept for the whole process.
class TestHtwsServer : public QObject
{
    Q_OBJECT

private slots:
    void commandBasics();
    void manualMessages();
    void startTwiceRunsOnce();
    void stopCutsCommandsOnly();
    void goneClientsGetNothing();
    void referencePage();
    void destroyingStopsListeners();
    void halfOpenHandshakeIsClosed();
    void oversizedMessageClosesClient();

private:
    QTemporaryDir m_dir;
};

void TestHtwsServer::commandBasics()
{
    StartRecord start;
    QCOMPARE(start.name(), QString("startrecord"));
    Unnamed unnamed;
    // Without Q_OBJECT the class has no meta-object of its own, so its name is that of
    // StartRecord.
    QCOMPARE(unnamed.name(), QString("startrecord"));
    QMap<QString, QString> args { { "Path", "upper" }, { "path", "lower" } };
    QString name = "PATH";
    // PATH equals neither key exactly. The map sorts capitals first, so Path is met before path
    // and its value is returned.
    QCOMPARE(HTWSCommand::argumentCaseInsensitive(args, name, "d"), QString("upper"));
    name = "other";
    QCOMPARE(HTWSCommand::argumentCaseInsensitive(args, name, "d"), QString("d"));

    QJsonObject result;
    QString found = "untouched";
    QMap<QString, QString> upper { { "Path", "x" } };
    // This lookup is case-sensitive, unlike the one above: Path does not count as path. When
    // nothing matches, found keeps its old value and the error goes into the result.
    QVERIFY(!Described::any({ "path", "folder" }, found, result, upper).isValid());
    QCOMPARE(found, QString("untouched"));
    QCOMPARE(result.value("error").toString(),
             QString("Please specify any of 'path' or 'folder' as an argument"));
    QMap<QString, QString> both { { "folder", "f" }, { "path", "p" } };
    // With both arguments present, the name listed first supplies the value, and found tells which
    // one it was.
    QCOMPARE(Described::any({ "folder", "path" }, found, result, both).toString(), QString("f"));
    QCOMPARE(found, QString("folder"));

    // Without an override the body is ignored.
    QJsonObject withBody;
    QByteArray body("data");
    QVERIFY(start.processCommandWithBody(HttpReferrer, withBody, args, body));
    // The command asks for path, and args still holds both spellings. Path sorts first, so "upper"
    // wins even over the exact match.
    QCOMPARE(withBody, QJsonObject({ { "path", "upper" }, { "referrer", 0 } }));
    Described described("d", nullptr);
    QCOMPARE(described.getArgumentDescriptions(),
             (QMap<QString, QString> { { "a", "first \"quoted\"" }, { "b", "replaced" } }));
}

// processManualMessage() returns the reply directly, so this test needs neither start() nor a
// client.
void TestHtwsServer::manualMessages()
{
    const servertest::PortReservation http, ws;
    HTWSServer server(http.port(), ws.port(), m_dir.filePath("m"), "t");
    StartRecord first;
    other::StartRecord second;
    // Both commands answer to the same name. The second stands last and wins, which its "other"
    // value shows.
    server.commands = { &first, &second };
    server.updateCommandReference();
    QJsonObject reply = json(server.processManualMessage("StartRecord?Path=C:/r&&x"));
    QCOMPARE(reply.value("other"), QJsonValue(true));
    // Swapping the list makes StartRecord the winner. updateCommandReference() is called again
    // because the list has changed.
    server.commands = { &second, &first };
    server.updateCommandReference();
    reply = json(server.processManualMessage("StartRecord?Path=C:/r&&x"));
    reply.remove("time");
    // The empty piece and the x without a value are ignored, while the colon and slash in C:/r
    // stay as they are.
    QCOMPARE(reply,
             QJsonObject({ { "command", "startrecord" },
                           { "path", "C:/r" },
                           { "referrer", 1 },
                           { "result", true } }));
}

void TestHtwsServer::startTwiceRunsOnce()
{
    // Declared before the server, so the ports stay reserved until after it has been destroyed.
    const servertest::PortReservation httpPort, wsPort;
    const int http = httpPort.port();
    HTWSServer server(http, wsPort.port(), m_dir.filePath("s"), "t");
    Count count;
    server.commands = { &count };
    server.updateCommandReference();
    const QString url = QStringLiteral("http://127.0.0.1:%1/count").arg(http);
    // Before start HTTP runs no command.
    QCOMPARE(json(curl({ url }).out).value("result"), QJsonValue(false));
    server.start();
    // The second call must change nothing. If it hooked up the commands twice, one request would
    // run the command twice and the counts below would be off.
    server.start();
    // A value of 1 also shows that the request made before start() did not reach the command.
    QCOMPARE(json(curl({ url }).out).value("runs").toInt(), 1);
    QCOMPARE(count.runs.load(), 1);
    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    QSignalSpy texts(&client, &QWebSocket::textMessageReceived);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.portWebSocket())));
    QVERIFY(connected.wait(10000));
    client.sendTextMessage("count");
    QVERIFY(texts.wait(10000));
    // A doubled WebSocket connection inside the server would show up as a second reply here.
    QVERIFY(!texts.wait(150));
    QCOMPARE(texts.count(), 1);
    // One run came over HTTP and one over WebSocket.
    QCOMPARE(count.runs.load(), 2);
}

// stop() closes the WebSocket listener and turns off commands over HTTP, while the HTTP server
// itself and connected WebSocket clients carry on.
void TestHtwsServer::stopCutsCommandsOnly()
{
    const servertest::PortReservation httpPort, wsPort;
    const int http = httpPort.port();
    HTWSServer server(http, wsPort.port(), m_dir.filePath("t"), "t");
    Count count;
    server.commands = { &count };
    server.updateCommandReference();
    server.start();
    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    QSignalSpy texts(&client, &QWebSocket::textMessageReceived);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.portWebSocket())));
    QVERIFY(connected.wait(10000));
    server.stop();
    QCOMPARE(server.listeningWebSocketPort(), 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http);
    QCOMPARE(json(curl({ base + "/count" }).out).value("result"), QJsonValue(false));
    // Still answered because this reply does not depend on a command.
    QCOMPARE(json(curl({ base + "/hello" }).out).value("hello").toString(), QString("there"));
    // A client that was connected is still answered.
    client.sendTextMessage("count");
    QVERIFY(texts.wait(10000));
    server.start();
    // The WebSocket message above was run 1, so this is run 2: the request refused while stopped
    // was not run late.
    QCOMPARE(json(curl({ base + "/count" }).out).value("runs").toInt(), 2);
}

// Clients that vanish with commands pending must not crash the server or have their replies
// delivered to someone else.
void TestHtwsServer::goneClientsGetNothing()
{
    const servertest::PortReservation http, ws;
    HTWSServer server(http.port(), ws.port(), m_dir.filePath("g"), "t");
    Count count;
    server.commands = { &count };
    server.updateCommandReference();
    server.start();
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(server.portWebSocket()));
    int sent = 0;
    for (int i = 0; i < 20; ++i) {
        auto *gone = new QWebSocket;
        QSignalSpy connected(gone, &QWebSocket::connected);
        gone->open(url);
        QVERIFY(connected.wait(10000));
        for (int m = 0; m < 10; ++m, ++sent)
            gone->sendTextMessage("count");
        // Pushes out the messages before abort() drops the connection without a closing handshake,
        // so the server can be left with commands whose sender is gone.
        gone->flush();
        gone->abort();
        delete gone;
    }
    // A client that comes later (perhaps at a reused address) gets only its own replies.
    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    QSignalSpy texts(&client, &QWebSocket::textMessageReceived);
    client.open(url);
    QVERIFY(connected.wait(10000));
    client.sendTextMessage("count");
    QVERIFY(texts.wait(10000));
    QVERIFY(!texts.wait(150));
    QCOMPARE(texts.count(), 1);
    // The aborted clients sent 200 messages, and any of them may have been lost, so only an upper
    // limit is known: 200 plus the last client's one. More would mean that a message ran twice.
    QVERIFY(count.runs.load() <= sent + 1);
}

// This must be the first place in the process that builds the page, since later builds return the
// same text. A test added before it that asks for the page would break it.
void TestHtwsServer::referencePage()
{
    const servertest::PortReservation httpPort, wsPort;
    const int http = httpPort.port();
    HTWSServer server(http, wsPort.port(), m_dir.filePath("r"), "t");
    // Five levels below a top-level category.
    QList<HTWSCommandCategory *> chain;
    // The categories get the test object as parent, which deletes them later.
    for (int i = 0; i < 6; ++i)
        chain.append(new HTWSCommandCategory(QString("L%1").arg(i), QString(), {}, this));
    // Makes each category the only child of the one before, so L0 holds L1 and so on down to L5.
    for (int i = 0; i < 5; ++i)
        chain[i]->subcategories = { chain[i + 1] };
    HTWSCommandCategory second("Second", "<i>html</i> on $port", {}, this);
    // Left out of server.categories, so its command has no heading and is expected at the very end
    // of the page.
    HTWSCommandCategory loose("Loose", QString(), {}, this);
    Described deep("deep \"one\"", chain.last());
    Described top("", chain.first());
    // Secret and without a category; it must not appear on the page at all.
    Described secretLoose("s", nullptr, true);
    Described looseOne("", &loose);
    Described inSecond("x", &second);
    server.categories = { chain.first(), &second };
    server.commands = { &looseOne, &deep, &secretLoose, &top, &inSecond };
    APIActionHandler handler(QString(), &server);
    server.httpServer->addAction(&handler);
    // Arguments are joined by a bar in sorted order, and double quotes become single ones because
    // the text stands inside a quoted attribute.
    const QString args = " arg=\"a - first 'quoted'|b - replaced\"";
    const QString returns = QString(" returns=\"r - %1\"").arg(http);
    // The heading level is the depth plus 2, from h2 for L0 to h7 for L5, and only top-level
    // categories are numbered. A category's own commands follow its subcategories, so deep comes
    // before top. An empty description leaves out the desc attribute.
    const QString page =
        "<html><head></head><body><h2>1. L0</h2>\n<h3>L1</h3>\n<h4>L2</h4>\n<h5>L3</h5>\n"
        "<h6>L4</h6>\n<h7>L5</h7>\n<cmd desc=\"deep 'one'\"" +
        args + returns + ">Described</cmd>\n<cmd" + args + returns +
        ">Described</cmd>\n<h2>2. Second</h2>\n<i>html</i> on " + QString::number(http) +
        "<br/><br/>\n<cmd desc=\"x\"" + args + returns + ">Described</cmd>\n<cmd" + args + returns +
        ">Described</cmd>\n</body></html>";
    const servertest::Curl result = curl({ QStringLiteral("http://127.0.0.1:%1/Api/x").arg(http) });
    QCOMPARE(QString::fromUtf8(result.out), page);
    // The page is made once per process.
    const servertest::PortReservation emptyHttp, emptyWs;
    HTWSServer empty(emptyHttp.port(), emptyWs.port(), m_dir.filePath("e"), "t");
    // This server has no commands or categories, so an equal page can only be the one made
    // earlier.
    QCOMPARE(APIReferenceBuilder(QString(), &empty).build(), page);
}

void TestHtwsServer::destroyingStopsListeners()
{
    const servertest::PortReservation httpPort, wsPort;
    const int http = httpPort.port();
    const int ws = wsPort.port();
    // Created on the heap so that the test can destroy it while clients are still connected.
    auto *server = new HTWSServer(http, ws, m_dir.filePath("d"), "t");
    server->start();
    QWebSocket client;
    QSignalSpy connected(&client, &QWebSocket::connected);
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(ws)));
    QVERIFY(connected.wait(10000));
    QTcpSocket keepAlive;
    keepAlive.connectToHost(QHostAddress::LocalHost, quint16(http));
    QVERIFY(keepAlive.waitForConnected(10000));
    // An HTTP/1.1 connection stays open after the reply unless told otherwise, so this leaves an
    // idle one for the destructor to close.
    keepAlive.write("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    // Received bytes prove that the server has accepted the connection, not just the system's
    // queue.
    QTRY_VERIFY(keepAlive.bytesAvailable() > 0);
    delete server;
    // The reservations still hold both ports but do not listen, so new connections must be
    // refused.
    for (int port : { http, ws }) {
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, quint16(port));
        QVERIFY(!late.waitForConnected(300));
    }
    // The closing reaches these sockets through the event loop, so the state is polled instead of
    // read once.
    QTRY_COMPARE(keepAlive.state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
}

// A client that connects and never completes its handshake is closed after the handshake
// timeout of 10 s.
void TestHtwsServer::halfOpenHandshakeIsClosed()
{
    const servertest::PortReservation http, ws;
    HTWSServer server(http.port(), ws.port(), m_dir.filePath("h"), "t");
    server.start();
    QTcpSocket halfOpen;
    halfOpen.connectToHost(QHostAddress::LocalHost, quint16(ws.port()));
    QVERIFY(halfOpen.waitForConnected(10000));
    // The blank line that ends the request headers is missing, so the server keeps waiting for the
    // rest.
    halfOpen.write("GET / HTTP/1.1\r\nHost: x\r\n");
    // Allows 30 seconds, well beyond the timeout, and keeps the event loop running meanwhile.
    QTRY_COMPARE_WITH_TIMEOUT(halfOpen.state(), QAbstractSocket::UnconnectedState, 30000);
}

void TestHtwsServer::oversizedMessageClosesClient()
{
    const servertest::PortReservation http, ws;
    HTWSServer server(http.port(), ws.port(), m_dir.filePath("o"), "t");
    // The limit is 65536 bytes; it is set before start(), so it is in place when the clients
    // connect.
    server.setMaxMessageSize(64 * 1024);
    Count count;
    server.commands = { &count };
    server.updateCommandReference();
    server.start();
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1").arg(ws.port()));
    // The second client shows that only the sender of the oversized message is cut off.
    QWebSocket big, small;
    QSignalSpy bigConnected(&big, &QWebSocket::connected);
    QSignalSpy smallConnected(&small, &QWebSocket::connected);
    QSignalSpy bigTexts(&big, &QWebSocket::textMessageReceived);
    QSignalSpy smallTexts(&small, &QWebSocket::textMessageReceived);
    QSignalSpy bigGone(&big, &QWebSocket::disconnected);
    big.open(url);
    small.open(url);
    QVERIFY(bigConnected.wait(10000));
    // Both handshakes run at once, so this one may have finished during the wait above. Waiting
    // again would then miss it and time out.
    QVERIFY(smallConnected.count() == 1 || smallConnected.wait(10000));
    // 10 characters of command and 102400 of padding make 102410, which is over the limit.
    big.sendTextMessage("count?pad=" + QString(100 * 1024, 'x'));
    QVERIFY(bigGone.wait(10000));
    QCOMPARE(big.closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
    QCOMPARE(bigTexts.count(), 0);
    // The message must be dropped before the command runs, not merely left unanswered.
    QCOMPARE(count.runs.load(), 0);
    // 10 + 61440 = 61450 bytes is just under the limit, so this message is answered, and as the
    // first run.
    small.sendTextMessage("count?pad=" + QString(60 * 1024, 'x'));
    QVERIFY(smallTexts.wait(10000));
    QCOMPARE(json(smallTexts.first().first().toString()).value("runs").toInt(), 1);
}

QTEST_GUILESS_MAIN(TestHtwsServer)
#include "tst_htwsserver.moc"
