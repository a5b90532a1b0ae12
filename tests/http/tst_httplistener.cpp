/*
 * Drives a real HttpListener over loopback, with raw QTcpSocket clients and the curl program, and
 * checks the bytes that come back. ListenerThread writes the given settings to a temporary ini
 * file, builds the listener on its own thread and publishes the port; EchoHandler then turns each
 * request into a reply whose text shows what was parsed. A test calls startAndWait() before it
 * reads the port, because port 0 lets the system choose a free one. The raw socket helpers run
 * without an event loop, so they move data through the blocking waitFor calls. Limits and timeouts
 * are set per test through the settings map.
 */
#include "httplistener.h"
#include "httprequest.h"
#include "httprequesthandler.h"
#include "httpresponse.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Answers with what it saw, so the tests can check what the layer handed over.
class EchoHandler : public HttpRequestHandler
{
public:
    // The path selects the behaviour. /stream and /parameters return early, while /inject and
    // /wait fall through to the echo at the end, so they answer with the usual text as well.
    void service(HttpRequest &request, HttpResponse &response) override
    {
        const QByteArray path = request.getPath();
        if (path == "/stream") {
            response.setHeader("Content-Type", "text/plain");
            // 100 writes of 1000 bytes and the closing "end" make a body of 100003 bytes. No
            // length is set here, and the test expects the reply to arrive chunked.
            for (int i = 0; i < 100; ++i)
                response.write(QByteArray(1000, char('a' + i % 26)));
            response.write("end", true);
            return;
        }
        if (path == "/inject") {
            // The decoded parameter goes into the header as it is, so a line break in it reaches
            // setHeader(). X-Plain is set afterwards to show that one refused header does not
            // spoil the next.
            response.setHeader("X-Value", request.getParameter("v"));
            response.setHeader("X-Plain", "kept");
        }
        if (path == "/wait")
            QThread::msleep(300);
        // Answers with the number of parsed parameters alone, so a test can compare the whole body
        // with a number.
        if (path == "/parameters") {
            response.write(QByteArray::number(request.getParameterMap().size()), true);
            return;
        }
        response.setHeader("Content-Type", "text/plain");
        // The tests compare this text literally, including the space after the body size: a GET of
        // /x without a body gives "GET /x q= body=0 ". Only the first 32 body bytes are echoed, so
        // large bodies are checked by their size.
        const QByteArray text = request.getMethod() + ' ' + path +
            " q=" + request.getParameter("q") +
            " body=" + QByteArray::number(request.getBody().size()) + ' ' +
            request.getBody().left(32);
        response.write(text, true);
    }
};

// The listener on its own thread, so that the test thread can block on clients and on curl.
class ListenerThread : public QThread
{
public:
    explicit ListenerThread(QMap<QString, QVariant> values) : m_values(std::move(values)) { }
    // quit() ends exec() in run(), and wait() blocks until run() has deleted the listener and
    // left. The members must not go earlier, because run() still uses them.
    ~ListenerThread() override
    {
        quit();
        wait();
    }
    // Blocks until run() has built the listener, whether or not it could bind. The port, the
    // address and the listening flag are written before the semaphore is released, so reading them
    // afterwards needs no lock. run() releases once, so a second call would block.
    void startAndWait()
    {
        start();
        m_ready.acquire();
    }
    int port() const { return m_port; }
    bool listening() const { return m_listening; }
    QHostAddress address() const { return m_address; }

    // Runs on the listener's thread and returns what it gives.
    template<typename F>
    auto call(F f)
    {
        // f is not run here; decltype only derives its return type. That type must be default
        // constructible, so a callable returning void does not fit.
        decltype(f(nullptr)) result {};
        // The blocking connection makes the captures by reference valid, since this frame stays
        // alive until the lambda has run. It needs the event loop in run(), and it would deadlock
        // if called from the listener's own thread.
        QMetaObject::invokeMethod(
            m_context, [&] { result = f(m_listener); }, Qt::BlockingQueuedConnection);
        return result;
    }

protected:
    // Everything the listener uses is a local of this method, so it lives on this thread and
    // outlasts the listener.
    void run() override
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("listener.ini"), QSettings::IniFormat);
        // The group stays open, so plain key names looked up through this same settings object are
        // found under "listener".
        settings.beginGroup("listener");
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        EchoHandler handler;
        // Belongs to this thread, which is what makes call() run its lambda here.
        QObject context;
        m_context = &context;
        m_listener = new HttpListener(&settings, &handler);
        m_port = m_listener->serverPort();
        m_listening = m_listener->isListening();
        m_address = m_listener->serverAddress();
        // Released only after the fields above are set, because the test thread reads them as soon
        // as it wakes.
        m_ready.release();
        exec();
        // Must happen here, on the thread that created the listener and while the handler and the
        // settings still exist.
        delete m_listener;
    }

private:
    QMap<QString, QVariant> m_values;
    QSemaphore m_ready;
    QObject *m_context = nullptr;
    HttpListener *m_listener = nullptr;
    int m_port = 0;
    bool m_listening = false;
    QHostAddress m_address;
};

// What one curl run gave. With -i among the arguments, out holds the reply header as well as the
// body.
struct Curl
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// -sS hides the progress display but keeps error messages. curl gives up after 10 s, before the 15
// s wait for the process ends, so a hanging server normally shows up as curl's own error.
Curl curl(const QStringList &args)
{
    QProcess process;
    process.start("curl", QStringList { "-sS", "--max-time", "10" } + args);
    process.waitForFinished(15000);
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

// Reads one reply (header and Content-Length body) from a raw socket.
QByteArray readReply(QTcpSocket &socket, QByteArray &pending, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // The header ends at this blank line, so the body starts at end + 4. With end = 96 and a
        // length of 17, the reply is complete once 117 bytes are buffered.
        const int end = pending.indexOf("\r\n\r\n");
        if (end >= 0) {
            // The leading line break ties the name to the start of a header line, so a longer name
            // that merely ends in Content-Length does not match.
            const QRegularExpression lengthRe("\r\nContent-Length: (\\d+)",
                                              QRegularExpression::CaseInsensitiveOption);
            const auto match = lengthRe.match(QString::fromLatin1(pending.left(end + 2)));
            // Without the header the reply counts as having no body. A chunked body would
            // therefore stay in pending, which is why the streamed reply is read with curl
            // instead.
            const int length = match.hasMatch() ? match.captured(1).toInt() : 0;
            if (pending.size() >= end + 4 + length) {
                const QByteArray reply = pending.left(end + 4 + length);
                // Bytes of a following pipelined reply stay in pending, so the next call for the
                // same socket must be given the same buffer.
                pending.remove(0, reply.size());
                return reply;
            }
        }
        // A closed socket can still hold unread bytes; the loop gives up only when those are gone
        // too.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        // Waits in short slices so that the overall timeout is checked again even if nothing
        // arrives.
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(100);
        pending += socket.readAll();
    }
    // An empty result means a timeout or an early close; whatever part did arrive is still in
    // pending.
    return QByteArray();
}

// Returns true once the peer has closed, false if the connection outlives the timeout. Incoming
// bytes are drained meanwhile and are dropped unless rest is given.
bool waitClosed(QTcpSocket &socket, int timeoutMs, QByteArray *rest = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < timeoutMs) {
        socket.waitForReadyRead(50);
        const QByteArray bytes = socket.readAll();
        if (rest)
            *rest += bytes;
    }
    // Picks up bytes that arrived together with the close, after the last read in the loop.
    if (rest)
        *rest += socket.readAll();
    return socket.state() != QAbstractSocket::ConnectedState;
}

// extra must consist of whole header lines, each ending in a line break, because the blank line
// that ends the header is added directly after it.
QByteArray get(const QByteArray &path, const QByteArray &extra = QByteArray())
{
    return "GET " + path + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

} // namespace

// Qt Test runs the private slots in the order of declaration, so the position of the first one
// matters. A slot whose name ends in _data supplies the rows for the test of the same name. Each
// test starts its own listener and shares no server state with the others.
class TestHttpListener : public QObject
{
    Q_OBJECT

private slots:
    // First, while no socket of another test is still closing and freeing a descriptor.
    void acceptsAgainAfterDescriptorsRanOut();
    void servesCurlAndDecodesPath();
    void emptyHostIsLoopbackAndLogsPort();
    void cannotBind_data();
    void cannotBind();
    void keepAliveAndPipelining();
    void headHasNoBody();
    void expectContinue();
    void tooLarge();
    void chunkedRequestAndStreamedReply();
    void manySmallChunks();
    void headerInjectionIsRefused();
    void parametersAreBounded();
    void badInput_data();
    void badInput();
    void slowClientIsClosed();
    void dribbledHeaderIsClosed();
    void tooManyConnections();
    void https();
    void destroyingStopsThreads();
    void idleThreadsAreCleanedUp();

private:
    // Times are in milliseconds and sizes in bytes. Tests that need another limit copy this map
    // and overwrite single keys.
    static QMap<QString, QVariant> defaults()
    {
        return { { "port", 0 }, { "readTimeout", 2000 }, { "maxRequestSize", 500000 } };
    }
    void checkStillAnswers(int port);
};

// Proves with a fresh connection that the listener survived what came before. A failing QVERIFY
// leaves only this helper, not the calling test, so the callers use it as their last step.
void TestHttpListener::checkStillAnswers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(socket.waitForConnected(10000));
    socket.write(get("/again"));
    QByteArray pending;
    const QByteArray reply = readReply(socket, pending);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 OK"), reply.constData());
    QVERIFY(reply.endsWith("GET /again q= body=0 "));
}

void TestHttpListener::servesCurlAndDecodesPath()
{
    ListenerThread server(defaults());
    server.startAndWait();
    QVERIFY(server.listening());
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // The query is split before it is decoded: %26 becomes an ampersand inside q and does not
    // start a new parameter. A plus sign is expected as a space in the path as well as in the
    // query.
    Curl result = curl({ url + "/a%20b+c?q=x%26y+z" });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("GET /a b c q=x&y z body=0 "));
    result = curl({ "-d", "hello=1", url + "/post" });
    QCOMPARE(result.out, QByteArray("POST /post q= body=7 hello=1"));
}

void TestHttpListener::emptyHostIsLoopbackAndLogsPort()
{
    // The message has to be announced before the listener starts, since it is logged during the
    // start. The test fails if it does not appear. The port is chosen by the system, hence the
    // pattern.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^HttpListener: Listening on port \\d+$"));
    ListenerThread server({ { "host", "" }, { "port", 0 } });
    server.startAndWait();
    QVERIFY(server.listening());
    QCOMPARE(server.address(), QHostAddress(QHostAddress::LocalHost));
}

void TestHttpListener::cannotBind_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("message");
    // Cut down to 16 bits, 70000 would become 4464 and -5 would become 65531, both usable ports.
    // The rows make sure that such values are refused and not wrapped.
    QTest::newRow("too large") << 70000 << QString()
                               << "HttpListener: Cannot bind on port 70000: "
                                  "the port must be between 1 and 65535";
    QTest::newRow("negative") << -5 << QString()
                              << "HttpListener: Cannot bind on port -5: "
                                 "the port must be between 1 and 65535";
    // Port 0 is accepted as a request for a free port, so here the host alone causes the refusal.
    QTest::newRow("bad host") << 0 << "not-an-address"
                              << "HttpListener: Cannot bind on port 0: the host is not an address";
}

void TestHttpListener::cannotBind()
{
    QFETCH(int, port);
    QFETCH(QString, host);
    QFETCH(QString, message);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    ListenerThread server({ { "host", host }, { "port", port } });
    server.startAndWait();
    QVERIFY(!server.listening());
}

// Two requests follow each other on one connection, then three go out in a single write. The body
// of /three is directly followed by the next request line, so the parser has to stop after exactly
// 3 bytes.
void TestHttpListener::keepAliveAndPipelining()
{
    ListenerThread server(defaults());
    server.startAndWait();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    QByteArray pending;
    socket.write(get("/one"));
    QVERIFY(readReply(socket, pending).endsWith("GET /one q= body=0 "));
    socket.write(get("/two"));
    QVERIFY(readReply(socket, pending).endsWith("GET /two q= body=0 "));
    // A slow request first: the second reply must still come after it.
    socket.write(get("/wait") + "POST /three HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc" +
                 get("/four", "Connection: close\r\n"));
    QVERIFY(readReply(socket, pending).endsWith("GET /wait q= body=0 "));
    QVERIFY(readReply(socket, pending).endsWith("POST /three q= body=3 abc"));
    QVERIFY(readReply(socket, pending).endsWith("GET /four q= body=0 "));
    // The last request asked for the close, so the server has to end the connection after that
    // reply.
    QVERIFY(waitClosed(socket, 10000));
}

void TestHttpListener::headHasNoBody()
{
    ListenerThread server(defaults());
    server.startAndWait();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    socket.write("HEAD /x HTTP/1.1\r\nHost: x\r\n\r\n" + get("/y"));
    // readReply() does not work here: it would trust the announced length and take the first 18
    // bytes of the second reply for a body.
    QByteArray all;
    QElapsedTimer timer;
    timer.start();
    while (!all.contains("GET /y") && timer.elapsed() < 10000) {
        socket.waitForReadyRead(100);
        all += socket.readAll();
    }
    // The HEAD reply announces the length of the body it leaves out.
    QVERIFY2(all.startsWith("HTTP/1.1 200 OK\r\n"), all.constData());
    // 18 is the length of "HEAD /x q= body=0 ", the text the handler wrote.
    QVERIFY2(all.contains("Content-Length: 18\r\n"), all.constData());
    // The search starts past the first status line at index 0, so it finds the second reply. The
    // text before it must end with the blank line of the header, which shows that no body was
    // sent.
    const int second = all.indexOf("HTTP/1.1 200", 5);
    QVERIFY(second > 0);
    QVERIFY(all.left(second).endsWith("\r\n\r\n"));
    QVERIFY(all.endsWith("GET /y q= body=0 "));
}

void TestHttpListener::expectContinue()
{
    ListenerThread server(defaults());
    server.startAndWait();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    socket.write(
        "PUT /up HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (!got.contains("\r\n\r\n") && timer.elapsed() < 10000) {
        socket.waitForReadyRead(100);
        got += socket.readAll();
    }
    // An exact comparison: until the body is sent, nothing but the interim reply may arrive.
    QCOMPARE(got, QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
    socket.write("hello");
    QByteArray pending;
    QVERIFY(readReply(socket, pending).endsWith("PUT /up q= body=5 hello"));

    // curl waits for the interim reply before it sends the body.
    const Curl result = curl({ "-H", "Expect: 100-continue", "-d", QString(2000, 'z'),
                               QStringLiteral("http://127.0.0.1:%1/c").arg(server.port()) });
    QVERIFY(result.out.startsWith("POST /c q= body=2000 zzz"));
}

void TestHttpListener::tooLarge()
{
    ListenerThread server(
        { { "port", 0 }, { "maxRequestSize", 1000 }, { "maxMultiPartSize", 5000 } });
    server.startAndWait();
    const QString url = QStringLiteral("http://127.0.0.1:%1/big").arg(server.port());
    // -o discards the body and -w prints the status, so out is just the three digits. 2000 bytes
    // exceed the plain limit of 1000.
    Curl result = curl({ "-o", "/dev/null", "-w", "%{http_code}", "-d", QString(2000, 'x'), url });
    QCOMPARE(result.out, QByteArray("413"));
    // A multipart body has its own, larger limit.
    result = curl({ "-F", "f=" + QString(2000, 'y'), url });
    QVERIFY2(result.out.startsWith("POST /big q= body="), result.out.constData());
    // 6000 bytes exceed the multipart limit of 5000, while the 2000 sent before were within it.
    result =
        curl({ "-o", "/dev/null", "-w", "%{http_code}", "-F", "f=" + QString(6000, 'y'), url });
    QCOMPARE(result.out, QByteArray("413"));
    checkStillAnswers(server.port());
}

void TestHttpListener::chunkedRequestAndStreamedReply()
{
    ListenerThread server(defaults());
    server.startAndWait();
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    Curl result =
        curl({ "-H", "Transfer-Encoding: chunked", "--data-binary", "abcdef", url + "/c" });
    // The size of 6 shows that the chunk framing is gone before the handler sees the body.
    QCOMPARE(result.out, QByteArray("POST /c q= body=6 abcdef"));
    result = curl({ "-i", url + "/stream" });
    QVERIFY(result.out.contains("Transfer-Encoding: chunked"));
    QVERIFY(result.out.endsWith("end"));
    // curl removes the chunk framing from its output, so what follows the header is the plain body
    // of 100003 bytes.
    QCOMPARE(result.out.mid(result.out.indexOf("\r\n\r\n") + 4).size(), 100 * 1000 + 3);
}

// A body of one-byte chunks is parsed in one step per chunk; the cost of a step must not grow
// with what is still buffered. The parse takes well under a second; the deadline is far above.
void TestHttpListener::manySmallChunks()
{
    QMap<QString, QVariant> values = defaults();
    // The decoded body has 1000000 bytes, twice the default limit.
    values["maxRequestSize"] = 2000000;
    ListenerThread server(values);
    server.startAndWait();
    const int chunks = 1000000;
    QByteArray request = "POST /c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // One chunk takes 6 bytes on the wire and the final one 5, so 6000005 bytes are added to the
    // header. Reserving them avoids repeated growth.
    request.reserve(request.size() + chunks * 6 + 5);
    for (int i = 0; i < chunks; ++i)
        request += "1\r\nx\r\n";
    request += "0\r\n\r\n";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    QElapsedTimer timer;
    timer.start();
    // Sent behind a slow request, so that the whole body waits in the buffer at once.
    socket.write(get("/wait") + request);
    QByteArray pending;
    QVERIFY(readReply(socket, pending).startsWith("HTTP/1.1 200"));
    const QByteArray reply = readReply(socket, pending, 20000);
    QVERIFY2(
        reply.endsWith("POST /c q= body=" + QByteArray::number(chunks) + ' ' + QByteArray(32, 'x')),
        reply.right(100).constData());
    // The measured time includes the 300 ms that the handler sleeps for /wait.
    QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()).constData());
}

void TestHttpListener::headerInjectionIsRefused()
{
    ListenerThread server(defaults());
    server.startAndWait();
    QTest::ignoreMessage(QtWarningMsg, "HttpResponse: refused header X-Value");
    const QString url = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    // The value decodes to "a", a line break and "X-Evil: 1", which would become a header of its
    // own if it were written unchanged. The echo prints q but not v, so the name must be missing
    // from the whole output.
    const Curl result = curl({ "-i", url + "/inject?v=a%0D%0AX-Evil:+1" });
    QVERIFY2(result.out.contains("X-Plain: kept\r\n"), result.out.constData());
    QVERIFY(!result.out.contains("X-Evil"));
    QVERIFY(!result.out.contains("X-Value"));
}

// Each empty parameter of "a&a&a..." would be an entry of its own.
void TestHttpListener::parametersAreBounded()
{
    QMap<QString, QVariant> values = defaults();
    values["maxParameters"] = 50;
    ListenerThread server(values);
    server.startAndWait();
    const QString url = QStringLiteral("http://127.0.0.1:%1/parameters").arg(server.port());
    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += "a&";
    // curl labels this data as a form by default, so the body is parsed into parameters. 20000
    // entries are sent and 50 are kept; the next line sends the same list in the query.
    QCOMPARE(curl({ "--data-binary", many, url }).out, QByteArray("50"));
    QCOMPARE(curl({ url + "?" + many }).out, QByteArray("50"));
    // Below the limit, the query and the body are counted together: q, x and y make 3.
    QCOMPARE(curl({ "--data-binary", "x=1&y=2", url + "?q=3" }).out, QByteArray("3"));
}

void TestHttpListener::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("status");
    // About 119 kB of header, below the request limit of 500000, so this row must succeed. It asks
    // for the close itself, because badInput() waits for one in every row.
    QByteArray headers = "GET /many HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 10000; ++i)
        headers += "X-H" + QByteArray::number(i) + ": v\r\n";
    headers += "Connection: close\r\n\r\n";
    QTest::newRow("garbage line") << QByteArray("\x01\x02 nonsense\r\n\r\n") << QByteArray("400");
    QTest::newRow("bad version") << QByteArray("GET / HTTP/9\r\n\r\n") << QByteArray("400");
    // 1048576 bytes without a line end exceed the limit of 500000 before there is a request line
    // to parse.
    QTest::newRow("1 MB line") << QByteArray(1 << 20, 'A') << QByteArray("413");
    QTest::newRow("10000 headers") << headers << QByteArray("200");
    // The whole body comes at once: the refusal must still reach the client.
    QTest::newRow("body over limit")
        << "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3000000\r\n\r\n" +
            QByteArray(3000000, 'b')
        << QByteArray("413");
    // Passed on as a C string, the decoded path would end at the NUL and name /index.html instead.
    QTest::newRow("NUL in the path")
        << QByteArray("GET /index.html%00.txt HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("400");
    QTest::newRow("bad length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: x\r\n\r\n")
                                << QByteArray("400");
}

void TestHttpListener::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, status);
    ListenerThread server(defaults());
    server.startAndWait();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    socket.write(bytes);
    // Everything is sent before the client reads anything.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(2000)) { }
    // Gives the server time to answer and close before the client reads. If a socket is closed
    // with unread input, TCP may reset the connection, and the client can then lose a reply
    // already sent.
    QThread::msleep(100);
    QByteArray reply;
    QVERIFY(waitClosed(socket, 5000, &reply));
    QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.left(200).constData());
    checkStillAnswers(server.port());
}

void TestHttpListener::slowClientIsClosed()
{
    QMap<QString, QVariant> values = defaults();
    values["readTimeout"] = 300;
    ListenerThread server(values);
    server.startAndWait();
    {
        // One byte a second: the first gap already exceeds the read timeout.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(socket.waitForConnected(10000));
        QElapsedTimer timer;
        timer.start();
        socket.write("G");
        // No event loop runs here, so the byte is pushed out at once and not left in the socket's
        // buffer.
        socket.flush();
        // Closed by the read timeout; the margin is for a busy machine, whose timers fire late.
        QVERIFY(waitClosed(socket, 5000));
        QVERIFY(timer.elapsed() < 5000);
        socket.write("E");
    }
    {
        // Half a body, then a reset.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(socket.waitForConnected(10000));
        socket.write("POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n" +
                     QByteArray(500, 'b'));
        socket.waitForBytesWritten(1000);
        // Lets the server take in the half body first, so that the reset hits it in the middle of
        // reading a request.
        QThread::msleep(50);
        socket.abort();
    }
    checkStillAnswers(server.port());
}

// One header byte now and then restarts the read timeout each time; the header deadline ends
// the connection all the same.
void TestHttpListener::dribbledHeaderIsClosed()
{
    QMap<QString, QVariant> values = defaults();
    values["headerTimeout"] = 800;
    ListenerThread server(values);
    server.startAndWait();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    QVERIFY(socket.waitForConnected(10000));
    // 133 bytes without the closing blank line, so the header would not be complete even if all of
    // them arrived.
    const QByteArray header = "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: " + QByteArray(100, 'y');
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < header.size() && socket.state() == QAbstractSocket::ConnectedState; ++i) {
        socket.write(header.mid(i, 1));
        socket.flush();
        // Well inside the read timeout of 2 s.
        socket.waitForReadyRead(300);
    }
    // If the loop ended because the server closed, this returns at once.
    QVERIFY(waitClosed(socket, 1000));
    // Closed near the deadline, not after the whole header (40 s); the margin is for a busy
    // machine.
    QVERIFY2(timer.elapsed() < 8000, QByteArray::number(timer.elapsed()).constData());
    checkStillAnswers(server.port());
}

void TestHttpListener::tooManyConnections()
{
    QMap<QString, QVariant> values = defaults();
    values["maxThreads"] = 2;
    ListenerThread server(values);
    server.startAndWait();
    // Two keep-alive connections hold both threads.
    QTcpSocket first, second;
    QByteArray pending;
    for (QTcpSocket *socket : { &first, &second }) {
        socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        QVERIFY(socket->waitForConnected(10000));
        socket->write(get("/hold"));
        // The complete reply shows that this connection has its thread. It stays open without a
        // further request and so keeps the thread occupied.
        QVERIFY(readReply(*socket, pending).startsWith("HTTP/1.1 200"));
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/third").arg(server.port());
    Curl result = curl({ "-i", url });
    QVERIFY2(result.out.startsWith("HTTP/1.1 503 Service Unavailable"), result.err.constData());
    QVERIFY(result.out.endsWith("Too many connections\n"));
    first.abort();
    // The listener needs a moment to notice the abort, and until then a client may still get the
    // 503. Each attempt is therefore a new curl run.
    QTRY_VERIFY_WITH_TIMEOUT(curl({ url }).out == "GET /third q= body=0 ", 15000);
}

// With no descriptor left the accept fails; once descriptors are free again the waiting client
// is served. The soft limit is lowered only while the test fills it.
void TestHttpListener::acceptsAgainAfterDescriptorsRanOut()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("The sanitizer runtime needs descriptors of its own to check memory");
#endif
    // Started before the descriptors run out, since the settings file and the listening socket
    // need some themselves.
    ListenerThread server(defaults());
    server.startAndWait();
    rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit lowered = saved;
    // The limit is lowered to 1024 at most and not raised if it is already smaller, which keeps
    // the filling loop short. It applies to the whole process and therefore to the listener's
    // thread too.
    lowered.rlim_cur = qMin<rlim_t>(saved.rlim_cur, 1024);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QList<int> fillers;
    // dup() takes the lowest free number and fails once the limit is reached, so the loop ends
    // with a full table.
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        fillers << fd;
    QVERIFY(!fillers.isEmpty());
    ::close(fillers.takeLast()); // the client's own socket
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
    // The system completes the connection in the listen queue, even though the listener cannot
    // accept it yet. The result is only stored: a QVERIFY here would leave the test with the table
    // still full and the limit lowered.
    const bool connected = socket.waitForConnected(10000);
    socket.write(get("/late"));
    socket.flush();
    QThread::msleep(500); // the listener meets the full table meanwhile
    for (int fd : qAsConst(fillers))
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(connected);
    QByteArray pending;
    const QByteArray reply = readReply(socket, pending, 10000);
    // The late client is served, or refused with 503 when the listener took it while a
    // descriptor for its thread was still missing; what must not happen is silence.
    QVERIFY2(reply.startsWith("HTTP/1.1 200 OK") || reply.startsWith("HTTP/1.1 503"),
             reply.constData());
    checkStillAnswers(server.port());
}

void TestHttpListener::https()
{
    QTemporaryDir dir;
    QProcess openssl;
    // Makes a self-signed certificate; -nodes leaves the key without a passphrase, so it can be
    // loaded without a prompt.
    openssl.start("openssl",
                  { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                    dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2",
                    "-subj", "/CN=localhost" });
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate");
    QMap<QString, QVariant> values = defaults();
    values["sslKeyFile"] = dir.filePath("key.pem");
    values["sslCertFile"] = dir.filePath("cert.pem");
    ListenerThread server(values);
    server.startAndWait();
    QVERIFY(server.listening());
    // -k makes curl accept the self-signed certificate.
    const Curl secure = curl({ "-k", QStringLiteral("https://127.0.0.1:%1/s").arg(server.port()) });
    QCOMPARE(secure.out, QByteArray("GET /s q= body=0 "));
    // Plain HTTP sent to the TLS port must not produce a reply body.
    const Curl plain = curl({ QStringLiteral("http://127.0.0.1:%1/s").arg(server.port()) });
    QVERIFY(plain.out.isEmpty());

    // With an unreadable key the listener must not listen at all, rather than fall back to plain
    // HTTP.
    values["sslKeyFile"] = dir.filePath("missing.pem");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^HttpListener: Cannot bind on port 0: cannot read"));
    ListenerThread broken(values);
    broken.startAndWait();
    QVERIFY(!broken.listening());
}

void TestHttpListener::destroyingStopsThreads()
{
    // A read timeout far beyond the time allowed for the destruction: waiting for the idle
    // connection to time out cannot pass for a prompt stop, however busy the machine is.
    QMap<QString, QVariant> values = defaults();
    values["readTimeout"] = 60000;
    // Held by pointer so that the destruction happens at a chosen point and can be timed.
    auto server = std::make_unique<ListenerThread>(values);
    server->startAndWait();
    const int port = server->port();
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(idle.waitForConnected(10000));
    QByteArray pending;
    idle.write(get("/x"));
    QVERIFY(readReply(idle, pending).startsWith("HTTP/1.1 200"));
    // The count is read on the listener's thread through call(). The one open connection accounts
    // for the one thread.
    QCOMPARE(server->call([](HttpListener *l) { return l->connectionThreadCount(); }), 1);
    // The listener goes with its thread; the open keep-alive connection must not keep it.
    QElapsedTimer timer;
    timer.start();
    // Runs the destructor of ListenerThread, which returns only after the listener has been
    // deleted.
    server.reset();
    QVERIFY(timer.elapsed() < 10000);
    QVERIFY(waitClosed(idle, 10000));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    // Passes if the connection fails, or if it succeeds but brings no data within 300 ms; another
    // program could have taken over the freed port.
    QVERIFY(!late.waitForConnected(500) || !late.waitForReadyRead(300));
}

// Three open connections need three threads. When the sockets go out of scope the threads become
// idle, and the cleanup, set to 50 ms, must reduce them to the minimum of 1.
void TestHttpListener::idleThreadsAreCleanedUp()
{
    QMap<QString, QVariant> values = defaults();
    values["cleanupInterval"] = 50;
    values["minThreads"] = 1;
    ListenerThread server(values);
    server.startAndWait();
    {
        QTcpSocket a, b, c;
        QByteArray pending;
        for (QTcpSocket *socket : { &a, &b, &c }) {
            socket->connectToHost(QHostAddress::LocalHost, quint16(server.port()));
            QVERIFY(socket->waitForConnected(10000));
            socket->write(get("/x"));
            QVERIFY(readReply(*socket, pending).startsWith("HTTP/1.1 200"));
        }
        // Must be checked inside this block, while the three sockets are still connected.
        QCOMPARE(server.call([](HttpListener *l) { return l->connectionThreadCount(); }), 3);
    }
    // Closing and cleanup happen on other threads, so the count is polled until it settles.
    QTRY_COMPARE_WITH_TIMEOUT(
        server.call([](HttpListener *l) { return l->connectionThreadCount(); }), 1, 15000);
}

// Creates a core application without a GUI, so the tests run without a display. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestHttpListener)
#include "tst_httplistener.moc"
