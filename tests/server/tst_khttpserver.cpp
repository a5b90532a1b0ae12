/*
 * Runs a KHttpServer inside the test process and checks its replies as a real client sees them,
 * mostly through the curl helper over loopback. initTestCase builds a scratch folder, starts one
 * server on it, and registers four handlers and two signal slots. The tests after it share that
 * server, its port and its files, so they depend on this setup having succeeded. The routing rows
 * trace a request from the preaction signal through the named handlers to the onAction signal,
 * while the file tests cover what is served or refused from disk and resources. Tests that need
 * another folder, handler or lifetime start a server of their own on a separately reserved port.
 */
#include "actionhandler.h"
#include "httpresponse.h"
#include "khttpserver.h"
#include "rawactionhandler.h"
#include "servertestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using servertest::curl;

namespace {

// Handler that writes the response itself instead of filling a JSON object. The flag given at
// construction fixes whether it answers or declines, so both outcomes can be registered side by
// side.
class Raw : public RawActionHandler
{
public:
    Raw(const QString &name, bool answer) : RawActionHandler(name), m_answer(answer) { }
    bool action(QMap<QString, QString> &args, QByteArray &body, HttpResponse &response) override
    {
        Q_UNUSED(args)
        Q_UNUSED(body)
        if (!m_answer)
            return false;
        // A declining handler has returned by now with the response untouched, so a later step can
        // still fill it.
        response.setHeader("Content-Type", "text/plain");
        response.write("RAW", true);
        return true;
    }

private:
    bool m_answer;
};

// Handler that echoes what the server passed in, so the expected text in routing_data also checks
// how the query was split and decoded.
class Json : public ActionHandler
{
public:
    Json(const QString &name, bool answer) : ActionHandler(name), m_answer(answer) { }
    bool action(QMap<QString, QString> &args, QByteArray &body, QJsonObject &result) override
    {
        result.insert("handler", name());
        QJsonObject echoed;
        for (auto it = args.cbegin(); it != args.cend(); ++it)
            echoed.insert(it.key(), it.value());
        result.insert("args", echoed);
        result.insert("body", QString::fromUtf8(body));
        // Only the declining variant sets "result" itself. The "/other" row relies on this: the
        // reply must still say true although the handler returned false. For the answering variant
        // the expected "result":true has to come from the server.
        if (!m_answer)
            result.insert("result", true);
        return m_answer;
    }

private:
    bool m_answer;
};

// Text that is not a JSON object gives an empty object, so a bad reply shows up as a failed
// comparison in the caller.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class TestKHttpServer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase before the first test and cleanupTestCase after the last. A slot
    // ending in _data fills the table for the test it is named after.
    void initTestCase();
    void cleanupTestCase();
    void routing_data();
    void routing();
    void prettyAndTime();
    void staticFiles_data();
    void staticFiles();
    void headOfAFile();
    void refusedPaths_data();
    void refusedPaths();
    void nulInPathIsRefused();
    void downloads();
    void emptyNameTakesAll();
    void portsOutsideRangeAreRefused_data();
    void portsOutsideRangeAreRefused();
    void destroyingStopsListener();
    void leavesTheWorkingFolderAlone();

private:
    // The path is appended after arg() has run, so percent sequences in it, such as "/%2e%2e", are
    // never taken for place markers.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_port) + path;
    }

    // Holds the served folder "www" and its sibling "outside", and deletes both from disk when the
    // test object goes.
    QTemporaryDir m_dir;
    QString m_folder;
    servertest::PortReservation m_reservation;
    int m_port = 0;
    KHttpServer *m_server = nullptr;
    // The handlers are registered by address and belong to this object, so nothing else may delete
    // them. They outlive the server, which cleanupTestCase deletes first.
    Raw m_raw { "raw", true };
    Raw m_declines { "declines", false };
    Json m_json { "json", true };
    Json m_jsonFalse { "other", false };
    // Counts onAction signals. It is atomic because the directly connected slot runs in whichever
    // thread emits the signal, while the test reads and resets it from its own.
    std::atomic<int> m_actions { 0 };
};

void TestKHttpServer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_folder = m_dir.filePath("www");
    // Lies beside the served folder, not in it. The text SECRET must therefore never turn up in a
    // reply, which is what refusedPaths looks for.
    QDir(m_dir.path()).mkpath("outside");
    QFile secret(m_dir.filePath("outside/secret.txt"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET");
    secret.close();
    m_port = m_reservation.port();
    // The folder does not exist yet: the server makes it.
    m_server = new KHttpServer(unsigned(m_port), m_folder + "//");
    QVERIFY(m_server->isListening());
    // The folder was passed with two trailing slashes, and the server reports it with exactly one.
    QCOMPARE(m_server->currentFolder(), m_folder + "/");
    QDir(m_folder).mkpath("sub");
    // QVERIFY returns from the lambda only, so a file that cannot be opened marks the setup as
    // failed but does not skip the lines after the call.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(m_folder + "/index.html", "<p>index</p>");
    write(m_folder + "/page.html", "<p>page</p>");
    write(m_folder + "/sub/a.txt", "sub file");
    write(m_folder + "/script.js", "var x = 1;");
    // The first two links lead out of the served folder and must be refused. The third points to a
    // file within it and must be served.
    QVERIFY(QFile::link(m_dir.filePath("outside/secret.txt"), m_folder + "/outlink.txt"));
    QVERIFY(QFile::link(m_dir.filePath("outside"), m_folder + "/outdir"));
    QVERIFY(QFile::link(m_folder + "/sub/a.txt", m_folder + "/inlink.txt"));

    m_server->addAction(&m_raw);
    m_server->addAction(&m_declines);
    m_server->addAction(&m_json);
    m_server->addAction(&m_jsonFalse);
    // The path comes by reference and the direct connection runs the slot inside the emit, so the
    // server goes on with the changed path: "/rewrite" is answered by the handler named "json".
    connect(
        m_server, &KHttpServer::preaction, this,
        [](QString &action) {
            if (action == "/rewrite")
                action = "/json";
        },
        Qt::DirectConnection);
    // Here too the connection must be direct, because result and handled are references that the
    // server reads once the emit returns.
    connect(
        m_server, &KHttpServer::onAction, this,
        [this](QString action, QMap<QString, QString> &args, QByteArray &body, QJsonObject &result,
               bool &handled) {
            Q_UNUSED(body)
            ++m_actions;
            // Setting handled is what turns the reply to true: "/signal?a=b" gives
            // {"result":true,"signal":"b"}, while an unhandled path gives {"result":false}.
            if (action == "/signal") {
                result.insert("signal", args.value("a"));
                handled = true;
            }
            // Applies to whichever path gets this far with a "dl" argument. The content travels as
            // base64, so "data" becomes "ZGF0YQ==". For "/get" the server turns it into a
            // download, while "/hello" keeps it as a plain JSON member.
            if (args.contains("dl")) {
                result.insert("asfile", QString::fromLatin1(QByteArray("data").toBase64()));
                // The name is optional, and without it downloads() expects an empty file name in
                // the header.
                if (args.contains("name"))
                    result.insert("filename", args.value("name"));
            }
        },
        Qt::DirectConnection);
}

void TestKHttpServer::cleanupTestCase()
{
    // Deleted here rather than left to the end, so the server is gone before the handlers and the
    // scratch folder it uses.
    delete m_server;
}

void TestKHttpServer::routing_data()
{
    // An expected text starting with "{" is compared as JSON without its "time" member, anything
    // else byte for byte. "actions" is how often onAction must fire for the request.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("actions");
    QTest::newRow("raw") << "/raw" << QByteArray("RAW") << 0;
    // A handler name matches as a prefix of the path, ignoring case, and needs no separator after
    // it: "raw" takes both "/RAW/list" and "/rawary".
    QTest::newRow("raw any case") << "/RAW/list" << QByteArray("RAW") << 0;
    QTest::newRow("raw no end bound") << "/rawary" << QByteArray("RAW") << 0;
    // QJsonObject keeps its keys sorted, hence args, body, handler, result whatever the order of
    // insertion. The query value "a%20b" arrives decoded as "a b".
    QTest::newRow("json") << "/json?x=1&y=a%20b"
                          << QByteArray(R"({"args":{"x":"1","y":"a b"},)"
                                        R"("body":"","handler":"json",)"
                                        R"("result":true})")
                          << 0;
    QTest::newRow("preaction rewrites")
        << "/rewrite" << QByteArray(R"({"args":{},"body":"","handler":"json","result":true})") << 0;
    // Returning false passes the request on to onAction, which fires once. No slot handles it, so
    // the result is false.
    QTest::newRow("declining raw goes on") << "/declines" << QByteArray(R"({"result":false})") << 1;
    // The handler declines, so onAction still fires, yet the members it had already inserted stay
    // in the reply.
    QTest::newRow("json false with result true")
        << "/other" << QByteArray(R"({"args":{},"body":"","handler":"other","result":true})") << 1;
    QTest::newRow("signal") << "/signal?a=b" << QByteArray(R"({"result":true,"signal":"b"})") << 1;
    QTest::newRow("hello") << "/hello" << QByteArray(R"({"hello":"there","result":true})") << 1;
    QTest::newRow("hello ignores download")
        << "/hello?dl=1" << QByteArray(R"({"asfile":"ZGF0YQ==","hello":"there","result":true})")
        << 1;
    // The built-in greeting is case sensitive, unlike the handler names above.
    QTest::newRow("Hello is no greeting") << "/Hello" << QByteArray(R"({"result":false})") << 1;
}

void TestKHttpServer::routing()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    QFETCH(int, actions);
    // The counter is shared by all rows, so each one has to start from zero.
    m_actions = 0;
    const servertest::Curl result = curl({ url(path) });
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(m_actions.load(), actions);
    // The time differs with each request. It is taken out after checking that it is a string, and
    // the rest must then match exactly in compact form.
    if (expected.startsWith('{')) {
        QJsonObject got = json(result.out);
        QVERIFY2(got.take("time").isString(), result.out.constData());
        QCOMPARE(QJsonDocument(got).toJson(QJsonDocument::Compact), expected);
    } else {
        QCOMPARE(result.out, expected);
    }
}

void TestKHttpServer::prettyAndTime()
{
    const servertest::Curl compact = curl({ "-i", url("/json") });
    QVERIFY(compact.out.contains("Content-Type: text/json; charset=UTF-8\r\n"));
    // With -i curl prints the headers too. The body starts after the blank line, four bytes past
    // the start of the first "\r\n\r\n".
    const QJsonObject reply = json(compact.out.mid(compact.out.indexOf("\r\n\r\n") + 4));
    // The shape is year.month.day-hour.minute.second.millisecond, for example
    // 2024.01.31-12.30.05.123.
    QVERIFY(QRegularExpression("^\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}$")
                .match(reply.value("time").toString())
                .hasMatch());
    // Indented output puts each member on a line of its own behind four spaces. The default reply
    // must have none of that, and the bare "pretty" argument, without a value, switches it on.
    QVERIFY(!compact.out.contains("\n    \""));
    const servertest::Curl pretty = curl({ url("/json?pretty") });
    QVERIFY(pretty.out.contains("\n    \"handler\": \"json\""));
}

void TestKHttpServer::staticFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("root") << "/" << QByteArray("<p>index</p>")
                          << QByteArray("text/html; charset=UTF-8");
    QTest::newRow("query is no file name") << "/index.html?x=1" << QByteArray("<p>index</p>")
                                           << QByteArray("text/html; charset=UTF-8");
    QTest::newRow("sub folder") << "/sub/a.txt" << QByteArray("sub file")
                                << QByteArray("text/plain");
    // "%61" is the letter a, so the path has to be decoded before the file is looked up.
    QTest::newRow("encoded name") << "/sub/%61.txt" << QByteArray("sub file")
                                  << QByteArray("text/plain");
    QTest::newRow("javascript") << "/script.js" << QByteArray("var x = 1;")
                                << QByteArray("application/javascript; charset=UTF-8");
    QTest::newRow("link inside") << "/inlink.txt" << QByteArray("sub file")
                                 << QByteArray("text/plain");
    // What follows the first slash is the Qt resource path ":/served/hello.txt", so this file
    // comes from the program and not from the served folder.
    QTest::newRow("resource") << "/:/served/hello.txt" << QByteArray("built-in resource\n")
                              << QByteArray("text/plain");
}

void TestKHttpServer::staticFiles()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, type);
    const servertest::Curl result = curl({ "-i", url(path) });
    // The cut keeps the line end of the last header, so every header can be matched with its
    // "\r\n". If the blank line is found at i, head is i + 2 bytes long and the body starts at i +
    // 4.
    const QByteArray head = result.out.left(result.out.indexOf("\r\n\r\n") + 2);
    QCOMPARE(result.out.mid(head.size() + 2), body);
    QVERIFY2(head.contains("Content-Type: " + type + "\r\n"), head.constData());
    QVERIFY(head.contains("Content-Length: " + QByteArray::number(body.size()) + "\r\n"));
    QVERIFY(head.contains("Accept-Ranges: bytes\r\n"));
    QVERIFY(head.contains("Keep-Alive: timeout=30, max=1000\r\n"));
}

void TestKHttpServer::headOfAFile()
{
    // -I sends a HEAD request. The length must still be that of the file, 8 bytes for "sub file",
    // while the output ends at the blank line with no body.
    const servertest::Curl result = curl({ "-I", url("/sub/a.txt") });
    QVERIFY2(result.out.startsWith("HTTP/1.1 200 OK\r\n"), result.out.constData());
    QVERIFY(result.out.contains("Content-Length: 8\r\n"));
    QVERIFY(result.out.endsWith("\r\n\r\n"));
}

void TestKHttpServer::refusedPaths_data()
{
    QTest::addColumn<QStringList>("args");
    // Without --path-as-is curl would resolve the ".." itself, and the server would never see it.
    QTest::newRow("dot dot") << QStringList { "--path-as-is", url("/../outside/secret.txt") };
    QTest::newRow("deep dot dot") << QStringList { "--path-as-is",
                                                   url("/sub/../../outside/secret.txt") };
    QTest::newRow("encoded dots") << QStringList { url("/%2e%2e/outside/secret.txt") };
    // Once "%2f" is decoded this is "/sub/../../outside/secret.txt", so a check made on the
    // undecoded path alone would miss it.
    QTest::newRow("encoded slash") << QStringList { url("/sub/..%2f..%2foutside%2fsecret.txt") };
    // m_dir's path is absolute and brings its own leading slash, so the decoded request starts
    // with several slashes before a real path on disk.
    QTest::newRow("absolute") << QStringList { url("/%2F" + m_dir.filePath("outside/secret.txt")) };
    QTest::newRow("double slash") << QStringList {
        "--path-as-is", url("/" + m_dir.filePath("outside/secret.txt"))
    };
    QTest::newRow("drive letter") << QStringList { url("/C:/outside/secret.txt") };
    QTest::newRow("link to a file outside") << QStringList { url("/outlink.txt") };
    QTest::newRow("link to a folder outside") << QStringList { url("/outdir/secret.txt") };
    QTest::newRow("folder itself") << QStringList { url("/sub") };
    QTest::newRow("missing") << QStringList { url("/nothing.txt") };
    QTest::newRow("missing resource") << QStringList { url("/:/served/none.txt") };
}

void TestKHttpServer::refusedPaths()
{
    QFETCH(QStringList, args);
    const servertest::Curl result = curl(args);
    QVERIFY(!result.out.contains("SECRET"));
    QJsonObject reply = json(result.out);
    QVERIFY2(reply.take("time").isString(), result.out.constData());
    // A refused path and a missing file get the same reply, so the client cannot tell from it
    // whether the file exists.
    QCOMPARE(reply, QJsonObject({ { "result", false } }));
}

// The name must not end at the NUL and serve the file before it.
void TestKHttpServer::nulInPathIsRefused()
{
    // "%00" decodes to a NUL byte. Unlike the paths in refusedPaths, this one is expected to fail
    // with status 400 and not with a JSON reply.
    const servertest::Curl result = curl({ "-i", url("/index.html%00.txt") });
    QVERIFY2(result.out.startsWith("HTTP/1.1 400 "), result.out.constData());
    QVERIFY(!result.out.contains("<p>index</p>"));
}

void TestKHttpServer::downloads()
{
    // The name decodes to a"b, a line break, then "X-Evil: 1.txt". In the header the double quote
    // must become a single one and the line break must vanish, so that the text stays inside the
    // quoted file name and starts no header of its own.
    servertest::Curl result = curl({ "-i", url("/get?dl=1&name=a%22b%0D%0AX-Evil:%201.txt") });
    QVERIFY2(
        result.out.contains("Content-Disposition: attachment; filename=\"a'bX-Evil: 1.txt\"\r\n"),
        result.out.constData());
    QVERIFY(!result.out.contains("\r\nX-Evil"));
    QVERIFY(result.out.contains("Content-Type: text/plain\r\n"));
    // The content is the four bytes of "data", so the range is 0 to 3 of 4.
    QVERIFY(result.out.contains("Content-Range: bytes 0-3/4\r\n"));
    QVERIFY(result.out.endsWith("\r\n\r\ndata"));
    result = curl({ "-i", url("/get?dl=1") });
    QVERIFY(result.out.contains("Content-Disposition: attachment; filename=\"\"\r\n"));
}

// An empty name is a prefix of every path, so the handler answers even for index.html, which
// exists in the folder. Handlers therefore come before files.
void TestKHttpServer::emptyNameTakesAll()
{
    const servertest::PortReservation reservation;
    const int port = reservation.port();
    KHttpServer server(unsigned(port), m_folder);
    Json all("", true);
    server.addAction(&all);
    const servertest::Curl result =
        curl({ QStringLiteral("http://127.0.0.1:%1/index.html").arg(port) });
    QCOMPARE(json(result.out).value("handler").toString(), QString());
    // The check above would also pass if "handler" were missing, since that reads as an empty
    // string too. This one shows that the handler really answered.
    QCOMPARE(json(result.out).value("result").toBool(), true);
}

void TestKHttpServer::portsOutsideRangeAreRefused_data()
{
    QTest::addColumn<unsigned>("port");
    // The two values lie just outside the valid range of 1 to 65535.
    QTest::newRow("zero") << 0u;
    QTest::newRow("too large") << 65536u;
}

void TestKHttpServer::portsOutsideRangeAreRefused()
{
    QFETCH(unsigned, port);
    // Has to come before the constructor, which prints the warning. The test also fails if the
    // announced message never appears.
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("HttpListener: Cannot bind on port %1: the port must "
                                  "be between 1 and 65535")
                       .arg(port)));
    KHttpServer server(port, m_folder);
    QVERIFY(!server.isListening());
}

void TestKHttpServer::destroyingStopsListener()
{
    const servertest::PortReservation reservation;
    const int port = reservation.port();
    auto *server = new KHttpServer(unsigned(port), m_folder);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(client.waitForConnected(10000));
    // HTTP/1.1 keeps a connection open unless told otherwise, so the server is deleted while this
    // one is still alive.
    client.write("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waiting for the reply makes sure the server has really taken up the connection before it is
    // destroyed.
    QTRY_VERIFY(client.bytesAvailable() > 0);
    QElapsedTimer timer;
    timer.start();
    delete server;
    // Well below the listener's 10 s read timeout, which the open connection must not wait
    // out, with room for a busy machine.
    QVERIFY(timer.elapsed() < 5000);
    // The client must see its open connection closed, and below a new one must find nobody
    // listening on the port.
    QTRY_COMPARE(client.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(!late.waitForConnected(500));
}

void TestKHttpServer::leavesTheWorkingFolderAlone()
{
    // Restores the folder from a destructor because a failing QVERIFY or QCOMPARE returns early,
    // and the tests share one process-wide current folder.
    struct CurrentFolder
    {
        QString before = QDir::currentPath();
        ~CurrentFolder() { QDir::setCurrent(before); }
    } restore;
    QTemporaryDir folder;
    QVERIFY(QDir::setCurrent(folder.path()));
    // An empty lock file, as a process killed while taking it leaves behind: only its age
    // could make it stale.
    QFile lock(".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    {
        // The inner scope destroys the server before the folder is listed, so the check covers
        // closing as well as serving.
        const servertest::PortReservation reservation;
        const int port = reservation.port();
        KHttpServer server(unsigned(port), m_folder);
        QVERIFY(server.isListening());
        const servertest::Curl result =
            curl({ QStringLiteral("http://127.0.0.1:%1/hello").arg(port) });
        QCOMPARE(json(result.out).value("hello").toString(), QString("there"));
    }
    // Serving and closing neither waited for the lock nor cleared it away.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { ".lock" });
}

QTEST_GUILESS_MAIN(TestKHttpServer)
#include "tst_khttpserver.moc"
