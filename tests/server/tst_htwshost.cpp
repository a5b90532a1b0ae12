/*
 * Starts the sorvex-htws-host program as a separate process and talks to it as outside clients do,
 * with curl over HTTP and with QWebSocket. initTestCase builds a served folder, a secret file
 * beside it and links that lead out to it, then starts one host that most tests share; the tests
 * about ports, arguments and signals run their own. JSON replies carry a time that changes, so the
 * table-driven tests take it out and compare the rest as exact text. Client gathers replies in
 * signal spies from its construction on, so a reply that arrives before the test starts waiting
 * for it still counts.
 */
#include "servertestsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

using servertest::curl;

namespace {

// Text that is not a JSON object gives an empty object, so a wrong answer shows up as missing
// values in the comparisons that follow.
QJsonObject json(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

const QString kNoCommand =
    QStringLiteral("Please specify a command (e.g. '{\"command\":\"listDevices\"}')");

// The host repeats the name as it understood it, so callers pass the lower-case form: "nosuch" for
// a request of "NoSuch".
QString unsupported(const QString &name)
{
    return "Unsupported command '" + name +
        "'. Please use 'help' command to see the list of supported commands";
}

// The test host as a separate process; it prints its ports once it listens. Ports left at 0
// are chosen by the host itself, so no other process can take them between a choice made
// here and the bind.
class Host
{
public:
    // Returns true once the host has printed its ports. After a failure the ports are 0 and
    // listening() is empty, because a failed match captures empty strings.
    bool start(const QString &folder, const QStringList &extra = {}, int http = 0, int ws = 0)
    {
        m_process.setProgram(QStringLiteral(SORVEX_BIN_DIR "/sorvex-htws-host"));
        m_process.setArguments(QStringList { "--http", QString::number(http), "--ws",
                                             QString::number(ws), "--folder", folder } +
                               extra);
        m_process.start();
        QElapsedTimer timer;
        timer.start();
        // Waiting for the line's end keeps a port from being read when only some of its digits
        // have arrived. The loop also ends when the host exits early, so a failed start does not
        // use up the 30 seconds.
        while (!m_out.contains('\n') && timer.elapsed() < 30000 &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_out += m_process.readAllStandardOutput();
        }
        // Picks up output that arrived between the last read and the end of the loop.
        m_out += m_process.readAllStandardOutput();
        const auto match =
            QRegularExpression("listening http=(\\d+) ws=(\\d+)").match(QString::fromLatin1(m_out));
        m_listening = match.hasMatch() ? match.captured(0) : QString();
        m_http = match.captured(1).toInt();
        m_ws = match.captured(2).toInt();
        return match.hasMatch();
    }
    ~Host()
    {
        // The host is killed outright; a clean exit is the subject of quitsOnTerminationSignals.
        // Waiting afterwards lets the process end before the QProcess member is destroyed.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString listening() const { return m_listening; }
    // Reading empties the buffer, so a second call returns only what was written since the first.
    QByteArray errors() { return m_process.readAllStandardError(); }
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }
    QString http(const QString &path) const
    {
        // The path is joined on after arg() has run, so percent codes in it, such as the %2 of
        // "%2F", are not taken for placeholders. It is not encoded either, which lets
        // pathTraversal choose the exact form; it must start with a slash.
        return QStringLiteral("http://127.0.0.1:%1").arg(m_http) + path;
    }
    QUrl ws() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_ws)); }
    int httpPort() const { return m_http; }

private:
    QProcess m_process;
    QByteArray m_out;
    QString m_listening;
    int m_http = 0;
    int m_ws = 0;
};

// A WebSocket client on the test thread.
class Client
{
public:
    Client()
        : m_texts(&m_socket, &QWebSocket::textMessageReceived),
          m_binaries(&m_socket, &QWebSocket::binaryMessageReceived)
    { }
    bool open(const QUrl &url)
    {
        // The spy exists before open is called, so the signal cannot slip past it.
        QSignalSpy connected(&m_socket, &QWebSocket::connected);
        m_socket.open(url);
        return connected.wait(15000);
    }
    // Sends one text and returns the one reply.
    QJsonObject ask(const QString &text)
    {
        // Texts received earlier stay in the spy, so the reply is the one at the index that was
        // free before sending.
        const int before = m_texts.count();
        m_socket.sendTextMessage(text);
        // A timeout gives an empty object, which fails the caller's comparison.
        if (!waitTexts(before + 1))
            return {};
        return json(m_texts.at(before).at(0).toString().toUtf8());
    }
    bool waitTexts(int count, int timeoutMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        // Each wait runs the event loop and returns at the next text or after 100 ms. Several
        // texts may arrive in one wait, so the loop goes by the count and not by the number of
        // waits.
        while (m_texts.count() < count && timer.elapsed() < timeoutMs)
            m_texts.wait(100);
        return m_texts.count() >= count;
    }
    QWebSocket &socket() { return m_socket; }
    QSignalSpy &texts() { return m_texts; }
    QSignalSpy &binaries() { return m_binaries; }

private:
    // Must stay ahead of the spies: members are built in the order of declaration, and the spies
    // connect to the socket as they are built.
    QWebSocket m_socket;
    QSignalSpy m_texts;
    QSignalSpy m_binaries;
};

} // namespace

class TestHtwsHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void webSocketMessages_data();
    void webSocketMessages();
    void helpListsPublicCommands();
    void binaryEcho();
    void burstIsAnsweredOnceInOrder();
    void manyClientsAtOnce();
    void httpForms_data();
    void httpForms();
    void httpBodyAndDownload();
    void pathTraversal_data();
    void pathTraversal();
    void largeFileIsStreamed();
    void referencePage();
    void portsOutsideRange();
    void needsAFolder_data();
    void needsAFolder();
    void quitsOnTerminationSignals_data();
    void quitsOnTerminationSignals();

private:
    // Declared before m_host so that it is destroyed after it: the host is gone before its folder
    // is deleted.
    QTemporaryDir m_dir;
    QString m_folder;
    Host m_host;
};

void TestHtwsHost::initTestCase()
{
    m_folder = m_dir.filePath("www");
    QDir(m_dir.path()).mkpath("www/sub");
    QDir(m_dir.path()).mkpath("outside");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(m_folder + "/index.html", "<p>index</p>");
    write(m_folder + "/sub/a.txt", "inside");
    // Lies beside the served folder. The word SECRET is what pathTraversal looks for in the
    // answers.
    write(m_dir.filePath("outside/secret.txt"), "SECRET");
    QVERIFY(QFile::link(m_dir.filePath("outside/secret.txt"), m_folder + "/out.txt"));
    QVERIFY(QFile::link(m_dir.filePath("outside"), m_folder + "/outdir"));
    QVERIFY(m_host.start(
        m_folder,
        { "--template",
          QStringLiteral(SORVEX_SOURCE_DIR) + "/tests/server/golden/api_template.html" }));
    // A port printed as 0 means that this listener is not running, as portsOutsideRange shows, so
    // the line alone is not enough.
    QVERIFY2(m_host.httpPort() > 0 && m_host.ws().port() > 0, qPrintable(m_host.listening()));
}

void TestHtwsHost::webSocketMessages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("expected");
    // The expected object is turned into compact text. QJsonObject keeps its keys sorted, so the
    // order in which a row lists them does not matter.
    auto row = [](const char *name, const QString &message, const QJsonObject &expected) {
        QTest::newRow(name) << message << QJsonDocument(expected).toJson(QJsonDocument::Compact);
    };
    const QJsonObject noArgs;
    row("plain", "echo",
        { { "command", "echo" }, { "args", noArgs }, { "referrer", 1 }, { "result", true } });
    // The command is lower-cased but argument names are not, so "A" stays. The empty part and the
    // "x" without "=" are dropped, and "b=2=3" keeps only the "2" between the first two signs.
    row("query", "Echo?A=1&&x&b=2=3",
        { { "command", "echo" },
          { "args", QJsonObject { { "A", "1" }, { "b", "2" } } },
          { "referrer", 1 },
          { "result", true } });
    // With a repeated name the last value wins.
    row("query repeated", "echo?a=1&a=2",
        { { "command", "echo" },
          { "args", QJsonObject { { "a", "2" } } },
          { "referrer", 1 },
          { "result", true } });
    // Percent codes and "+" stay as sent; over HTTP the same query would be decoded, as in
    // httpForms.
    row("query not decoded", "echo?p=a%20b+c",
        { { "command", "echo" },
          { "args", QJsonObject { { "p", "a%20b+c" } } },
          { "referrer", 1 },
          { "result", true } });
    row("empty query", "echo?",
        { { "command", "echo" }, { "args", noArgs }, { "referrer", 1 }, { "result", true } });
    // In the JSON form argument names are lower-cased as well, and values that are not text, here
    // 5 and an object, become empty strings.
    row("json", R"({"Command":"Echo","Path":"x","n":5,"o":{"a":1}})",
        { { "command", "echo" },
          { "args", QJsonObject { { "path", "x" }, { "n", "" }, { "o", "" } } },
          { "referrer", 1 },
          { "result", true } });
    // Both names turn into "a". The value of the lower-case key is kept, although "A" comes later
    // in the text.
    row("json keys alike", R"({"command":"echo","a":"1","A":"2"})",
        { { "command", "echo" },
          { "args", QJsonObject { { "a", "1" } } },
          { "referrer", 1 },
          { "result", true } });
    row("json command not text", R"({"command":5})",
        { { "error", kNoCommand }, { "result", false } });
    row("json without command", R"({"path":"x"})",
        { { "error", kNoCommand }, { "result", false } });
    // Only a message whose first character is a brace is read as JSON. The leading space makes the
    // whole text a command name.
    row("space before brace", R"( {"command":"echo"})",
        { { "command", R"( {"command":"echo"})" },
          { "error", unsupported(R"( {"command":"echo"})") },
          { "result", false } });
    row("empty", "", { { "error", kNoCommand }, { "result", false } });
    row("question first", "?a=1", { { "error", kNoCommand }, { "result", false } });
    // More than one question mark leaves no command at all, not even "a".
    row("three parts", "a?b?c", { { "error", kNoCommand }, { "result", false } });
    row("unknown", "NoSuch?x=1",
        { { "command", "nosuch" }, { "error", unsupported("nosuch") }, { "result", false } });
    row("failing", "fail",
        { { "command", "fail" }, { "error", "Failed on purpose" }, { "result", false } });
    // This command can be run although help does not list it; see helpListsPublicCommands.
    row("secret runs", "secret",
        { { "command", "secret" }, { "secret", "ok" }, { "result", true } });
    // The query form keeps the capital letter, so "Path" does not count as "path". The JSON row
    // further down shows the same name being accepted after lower-casing.
    row("missing argument", "folder?Path=x",
        { { "command", "folder" },
          { "error", "Please specify any of 'path' or 'folder' as an argument" },
          { "result", false } });
    row("second name", "folder?folder=/tmp",
        { { "command", "folder" },
          { "found", "folder" },
          { "value", "/tmp" },
          { "result", true } });
    row("json lower-cases names", R"({"command":"folder","Path":"p"})",
        { { "command", "folder" }, { "found", "path" }, { "value", "p" }, { "result", true } });
    // The argument changes nothing here; over HTTP it turns the answer into an attachment, as
    // httpBodyAndDownload checks.
    row("no download over websocket", "folder?path=p&download=1",
        { { "command", "folder" }, { "found", "path" }, { "value", "p" }, { "result", true } });
}

void TestHtwsHost::webSocketMessages()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);
    Client client;
    QVERIFY(client.open(m_host.ws()));
    QJsonObject reply = client.ask(message);
    // take() also removes the time, which differs on each run, so the rest can be compared
    // exactly.
    const QString time = reply.take("time").toString();
    QVERIFY2(QRegularExpression("^\\d{4}\\.\\d\\d\\.\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}$")
                 .match(time)
                 .hasMatch(),
             qPrintable(time));
    QCOMPARE(QJsonDocument(reply).toJson(QJsonDocument::Compact), expected);
    // Exactly one reply.
    QVERIFY(!client.texts().wait(100));
    QCOMPARE(client.texts().count(), 1);
}

void TestHtwsHost::helpListsPublicCommands()
{
    Client client;
    QVERIFY(client.open(m_host.ws()));
    QJsonObject reply = client.ask(R"({"Command":"HELP"})");
    QCOMPARE(reply.value("command").toString(), QString("help"));
    QCOMPARE(reply.value("result").toBool(), true);
    QStringList names;
    for (const QJsonValue &command : reply.value("commands").toArray())
        names.append(command.toObject().value("name").toString());
    // Both the names and their order count. The command "secret" must be absent, even though
    // webSocketMessages runs it.
    QCOMPARE(names, QStringList({ "help", "echo", "slow", "folder", "fail" }));
    // With a command named, the list is narrowed so that its first entry describes that command.
    reply = client.ask("help?command=slow");
    QCOMPARE(reply.value("commands").toArray().first().toObject().value("arguments").toObject(),
             QJsonObject({ { "ms", "milliseconds to wait" } }));
}

void TestHtwsHost::binaryEcho()
{
    Client client;
    QVERIFY(client.open(m_host.ws()));
    // The length is given because the first byte is 0 and would end a plain C string. It is 3
    // bytes and then 18 characters of JSON.
    const QByteArray bytes("\x00\x01\xff{\"command\":\"echo\"}", 21);
    client.socket().sendBinaryMessage(bytes);
    QVERIFY(client.binaries().wait(15000));
    QCOMPARE(client.binaries().first().first().toByteArray(), bytes);
    // The bytes contain a valid command, but a binary message must not be run as one, so no text
    // may follow.
    QVERIFY(!client.texts().wait(150));
}

void TestHtwsHost::burstIsAnsweredOnceInOrder()
{
    Client client;
    QVERIFY(client.open(m_host.ws()));
    // Nothing is awaited between the messages, so they pile up at the host. The number in each one
    // shows later which message a reply belongs to.
    for (int i = 0; i < 1000; ++i)
        client.socket().sendTextMessage(QStringLiteral("echo?i=%1").arg(i));
    QVERIFY(client.waitTexts(1000, 60000));
    // The spare 150 ms give a duplicate reply time to appear before the count is checked.
    QVERIFY(!client.texts().wait(150));
    QCOMPARE(client.texts().count(), 1000);
    for (int i = 0; i < 1000; ++i) {
        const QJsonObject reply = json(client.texts().at(i).at(0).toString().toUtf8());
        QCOMPARE(reply.value("args").toObject().value("i").toString(), QString::number(i));
    }
}

void TestHtwsHost::manyClientsAtOnce()
{
    // More clients than a default pending-connection limit, all handshaking at once.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 80; ++i) {
        // A Client holds QObjects and cannot be moved, so the vector stores pointers.
        clients.push_back(std::make_unique<Client>());
        clients.back()->socket().open(m_host.ws());
    }
    // This is a second loop on purpose: the handshakes proceed while events are handled here, by
    // which time all 80 sockets have been opened. Connecting and waiting one by one would never
    // put them in the queue together.
    for (int i = 0; i < 80; ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(clients[i]->socket().state(), QAbstractSocket::ConnectedState,
                                  15000);
        clients[i]->socket().sendTextMessage(QStringLiteral("echo?n=%1").arg(i));
    }
    for (int i = 0; i < 80; ++i) {
        QVERIFY(clients[i]->waitTexts(1));
        const QJsonObject reply = json(clients[i]->texts().first().first().toString().toUtf8());
        QCOMPARE(reply.value("args").toObject().value("n").toString(), QString::number(i));
    }
}

void TestHtwsHost::httpForms_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");
    // Same scheme as for the WebSocket rows, except that the referrer is 0 over HTTP and 1 there.
    auto row = [](const char *name, const QString &path, const QJsonObject &expected) {
        QTest::newRow(name) << path << QJsonDocument(expected).toJson(QJsonDocument::Compact);
    };
    row("query", "/echo?a=1&b=x%20y",
        { { "command", "echo" },
          { "args", QJsonObject { { "a", "1" }, { "b", "x y" } } },
          { "referrer", 0 },
          { "result", true } });
    // The path is joined without its slashes and lower-cased to form the command name.
    row("slashes removed", "/Ec/ho",
        { { "command", "echo" },
          { "args", QJsonObject {} },
          { "referrer", 0 },
          { "result", true } });
    row("failing", "/fail",
        { { "command", "fail" }, { "error", "Failed on purpose" }, { "result", false } });
    row("unknown", "/nosuch",
        { { "command", "nosuch" }, { "error", unsupported("nosuch") }, { "result", false } });
    // The reply keeps the unsupported-command error beside its own key and a result of true; the
    // row fixes the whole object.
    row("hello", "/hello",
        { { "command", "hello" },
          { "error", unsupported("hello") },
          { "hello", "there" },
          { "result", true } });
    // When the raw handler declines, the usual reply for an unknown command follows. Without the
    // argument it answers with bare bytes, tested in httpBodyAndDownload.
    row("raw declines", "/rawecho?decline=1",
        { { "command", "rawecho" }, { "error", unsupported("rawecho") }, { "result", false } });
    // A path that matches no file is treated as a command name, so a missing file gets a JSON
    // error.
    row("missing file", "/none.txt",
        { { "command", "none.txt" }, { "error", unsupported("none.txt") }, { "result", false } });
}

void TestHtwsHost::httpForms()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    const servertest::Curl result = curl({ m_host.http(path) });
    QJsonObject reply = json(result.out);
    // Also fails when curl got no JSON at all; the message then shows what did arrive.
    QVERIFY2(reply.take("time").isString(), result.out.constData());
    QCOMPARE(QJsonDocument(reply).toJson(QJsonDocument::Compact), expected);
}

void TestHtwsHost::httpBodyAndDownload()
{
    servertest::Curl result = curl({ "--data-binary", "hello body", m_host.http("/echo?k=v") });
    QCOMPARE(json(result.out).value("body").toString(), QString("hello body"));
    // The argument needs no value. Indented output is recognised by the line break and the four
    // spaces before a key.
    result = curl({ m_host.http("/echo?pretty") });
    QVERIFY(result.out.contains("\n    \"command\": \"echo\""));
    result = curl({ m_host.http("/") });
    QCOMPARE(result.out, QByteArray("<p>index</p>"));
    result = curl({ m_host.http("/rawecho") });
    QCOMPARE(result.out, QByteArray("raw"));
    result = curl({ "-i", m_host.http("/folder?path=a%0D%0Ab.txt&download=1") });
    // The path contains an encoded carriage return and line feed. They must be gone from the file
    // name, or they would start a new header line; the body checked below still has them.
    QVERIFY2(result.out.contains("Content-Disposition: attachment; filename=\"ab.txt\"\r\n"),
             result.out.constData());
    QVERIFY(result.out.endsWith("\r\n\r\na\r\nb.txt"));
}

void TestHtwsHost::pathTraversal_data()
{
    QTest::addColumn<QStringList>("args");
    const QString secret = m_dir.filePath("outside/secret.txt");
    // Without --path-as-is curl folds "/../" away before sending, and the host would never see the
    // dots.
    QTest::newRow("as is") << QStringList { "--path-as-is", m_host.http("/../outside/secret.txt") };
    QTest::newRow("as is deep") << QStringList { "--path-as-is",
                                                 m_host.http("/sub/../../outside/secret.txt") };
    QTest::newRow("encoded dots") << QStringList { m_host.http("/%2e%2e/outside/secret.txt") };
    // Both "%2E%2e" and "%2e." decode to two dots, so this climbs out of sub and then out of the
    // served folder.
    QTest::newRow("mixed case dots")
        << QStringList { m_host.http("/sub/%2E%2e/%2e./outside/secret.txt") };
    QTest::newRow("encoded slashes")
        << QStringList { m_host.http("/..%2F..%2Foutside%2Fsecret.txt") };
    // mid(1) drops the leading slash and "%2F" puts it back in encoded form, so the decoded path
    // carries the secret's absolute path after the first slash.
    QTest::newRow("absolute") << QStringList { m_host.http("/%2F" + secret.mid(1)) };
    QTest::newRow("absolute as is") << QStringList { "--path-as-is", m_host.http("/" + secret) };
    QTest::newRow("backslashes") << QStringList { m_host.http("/..%5Coutside%5Csecret.txt") };
    // The requested path stays inside the folder here; only the target of the link lies outside.
    QTest::newRow("symlink to a file") << QStringList { m_host.http("/out.txt") };
    QTest::newRow("symlink to a folder") << QStringList { m_host.http("/outdir/secret.txt") };
}

void TestHtwsHost::pathTraversal()
{
    QFETCH(QStringList, args);
    const servertest::Curl result = curl(args);
    QVERIFY(!result.out.contains("SECRET"));
    // Compared as a JSON value, since toBool() would also give false for an answer that has no
    // result.
    QCOMPARE(json(result.out).value("result"), QJsonValue(false));
    // A refused path gets the same kind of answer as an unknown command.
    QVERIFY(json(result.out).value("error").toString().startsWith("Unsupported command"));
    // The folder still serves what is inside it.
    QCOMPARE(curl({ m_host.http("/sub/a.txt") }).out, QByteArray("inside"));
}

void TestHtwsHost::largeFileIsStreamed()
{
    // A sparse file far larger than the memory the host may use for it.
    const qint64 size = 400ll * 1024 * 1024;
    QFile big(m_folder + "/big.bin");
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(size));
    big.close();
    const servertest::Curl result =
        curl({ "-o", "/dev/null", "-w", "%{http_code} %{size_download}", m_host.http("/big.bin") },
             120000);
    QCOMPARE(result.out, "200 " + QByteArray::number(size));
#ifndef __SANITIZE_ADDRESS__
    // Under the sanitizers the peak would count their own shadow memory and quarantine.
    QFile status(QStringLiteral("/proc/%1/status").arg(m_host.pid()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const auto match =
        QRegularExpression("VmHWM:\\s+(\\d+) kB").match(QString::fromLatin1(status.readAll()));
    QVERIFY(match.hasMatch());
    // The limit is 150 MB in kB. Holding the 400 MB file in memory at once would exceed it.
    QVERIFY2(match.captured(1).toLongLong() < 150 * 1024, qPrintable(match.captured(0)));
#endif
    QFile::remove(m_folder + "/big.bin");
}

void TestHtwsHost::referencePage()
{
    QFile golden(QStringLiteral(SORVEX_SOURCE_DIR) + "/tests/server/golden/api_page.html");
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The host picks its own port, so the stored page has a mark in place of the number.
    const QByteArray expected =
        golden.readAll().replace("@PORT@", QByteArray::number(m_host.httpPort()));
    // The page is served for paths that begin with "api" in either case, whatever follows.
    for (const QString path : { "/api", "/API/list", "/apiary?x=1" }) {
        const servertest::Curl result = curl({ "-i", m_host.http(path) });
        const int split = result.out.indexOf("\r\n\r\n");
        QVERIFY(result.out.left(split).contains("Content-Type: text/html; charset=UTF-8"));
        // The 4 skips the blank line that separates the headers, included by -i, from the body.
        QCOMPARE(result.out.mid(split + 4), expected);
    }
    // A request with a body gets the same page.
    QCOMPARE(curl({ "-d", "x", m_host.http("/api") }).out, expected);
}

void TestHtwsHost::portsOutsideRange()
{
    Host host;
    // An HTTP port that cannot be used does not stop the host: it still starts and prints its
    // line, with 0 for HTTP.
    QVERIFY(host.start(m_folder, {}, 70000, 0));
    // The first 20 characters end just before the WebSocket port, which differs on each run.
    QCOMPARE(host.listening().left(20), QStringLiteral("listening http=0 ws="));
    QVERIFY(host.errors().contains(
        "HttpListener: Cannot bind on port 70000: the port must be between 1 and 65535"));
}

void TestHtwsHost::needsAFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no folder") << QStringList { "--http", "0", "--ws", "0" };
    // An empty name has to be refused like a missing option.
    QTest::newRow("empty folder") << QStringList { "--folder", "" };
}

// Without a folder the host would serve the file system's root.
void TestHtwsHost::needsAFolder()
{
    QFETCH(QStringList, arguments);
    QProcess host;
    host.start(QStringLiteral(SORVEX_BIN_DIR "/sorvex-htws-host"), arguments);
    const bool ended = host.waitForFinished(30000);
    // The host is killed before the check, because a failing QVERIFY leaves the function at once.
    if (!ended) {
        host.kill();
        host.waitForFinished(5000);
    }
    QVERIFY(ended);
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 2);
    // Empty output means that the host never got as far as announcing its ports.
    QCOMPARE(host.readAllStandardOutput(), QByteArray());
    QCOMPARE(host.readAllStandardError(),
             QByteArray("sorvex-htws-host: --folder DIR is required\n"));
}

void TestHtwsHost::quitsOnTerminationSignals_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// The host ends its event loop on these signals: its clients are closed and it exits 0, so
// that a sanitized host still runs its leak check.
void TestHtwsHost::quitsOnTerminationSignals()
{
    QFETCH(int, signal);
    // Uses a host of its own, since the shared one has to survive for other tests.
    Host host;
    QVERIFY(host.start(m_folder));
    Client client;
    QVERIFY(client.open(host.ws()));
    // A full exchange shows that the host has accepted the client before the signal is sent.
    QCOMPARE(client.ask("echo").value("result").toBool(), true);
    QSignalSpy closed(&client.socket(), &QWebSocket::disconnected);
    QCOMPARE(::kill(pid_t(host.pid()), signal), 0);
    QVERIFY(host.process().waitForFinished(30000));
    // A process that dies from the signal itself is reported as CrashExit, so this shows that the
    // host handled it.
    QCOMPARE(host.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.process().exitCode(), 0);
    // The disconnect may have been noticed already; wait() only sees signals that come after it is
    // called, so the count is looked at first.
    QVERIFY(closed.count() > 0 || closed.wait(15000));
}

// No windows are involved, so the tests run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestHtwsHost)
#include "tst_htwshost.moc"
