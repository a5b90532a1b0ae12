// sorvex-bench commands [--clients N] [--seconds S] [--window W]
// Starts the command server's test host and drives its echo command over WebSocket from N
// clients (each with W messages in flight) for S seconds. Last line:
// "commands rps=R errors=E" (R: replies per second within the run, E: failed, wrong or missing
// replies and clients that could not connect).

#include "benchregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace {

// One instance is shared by all clients. It needs no lock because their handlers all run in the
// event loop of the thread that calls run().
struct Load
{
    qint64 replies = 0;
    qint64 errors = 0;
    qint64 outstanding = 0;
    // Once false, clients send nothing more and replies no longer raise the rate, but late replies
    // are still checked and still lower outstanding.
    bool sending = true;
};

// One client: keeps its window full while the run lasts and checks that every reply is the
// echo of the message it sent next in order.
class BenchClient
{
public:
    // The handlers capture this, so a client must keep its address; run() therefore holds each one
    // through a unique_ptr.
    BenchClient(int id, int window, Load *load) : m_id(id), m_window(window), m_load(load)
    {
        QObject::connect(&m_socket, &QWebSocket::connected, [this] { fill(); });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { onReply(text); });
    }
    void open(const QUrl &url) { m_socket.open(url); }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    QString errorText() const { return m_socket.errorString(); }

private:
    // Called on connecting and after every reply. With a window of 16 the first call sends i=0 to
    // 15; each reply then frees one place, and i=16 follows the first.
    void fill()
    {
        while (m_load->sending && m_sent - m_received < m_window) {
            m_socket.sendTextMessage(QStringLiteral("echo?c=%1&i=%2").arg(m_id).arg(m_sent++));
            ++m_load->outstanding;
        }
    }
    void onReply(const QString &text)
    {
        --m_load->outstanding;
        const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
        const QJsonObject args = reply.value(QStringLiteral("args")).toObject();
        // m_received is the number of the reply due next, so replies must come back in sending
        // order. If the reply to 5 were lost, the one to 6 would be compared with 5 and all later
        // ones would fail too. Text that is not JSON yields an empty object and fails here as
        // well.
        const bool ok = reply.value(QStringLiteral("result")).toBool() &&
            args.value(QStringLiteral("i")).toString().toLongLong() == m_received &&
            args.value(QStringLiteral("c")).toString().toInt() == m_id;
        ++m_received;
        if (m_load->sending)
            ++m_load->replies;
        // The increment runs only for a failed reply, so every failure is counted while only the
        // first three over all clients are printed.
        if (!ok && ++m_load->errors <= 3)
            QTextStream(stderr) << "unexpected reply " << text.left(300) << " after "
                                << m_received - 1 << '\n';
        fill();
    }

    QWebSocket m_socket;
    int m_id;
    int m_window;
    Load *m_load;
    qint64 m_sent = 0;
    qint64 m_received = 0;
};

// Runs short event loops of about 10 ms, so sockets and the process can deliver their signals
// between checks. The condition is evaluated once more at the end, so one met just at the timeout
// still counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

int run(const QStringList &args)
{
    // A missing option, or one without a value after it, takes the fallback; a value that is not a
    // number becomes 0.
    auto option = [&](const QString &name, int fallback) {
        const int at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int clients = option(QStringLiteral("--clients"), 50);
    const int seconds = option(QStringLiteral("--seconds"), 5);
    const int window = option(QStringLiteral("--window"), 16);
    QTextStream out(stdout);

    QTemporaryDir folder;
    QProcess host;
    host.setStandardErrorFile(QProcess::nullDevice());
    // The host picks free ports itself and tells which.
    host.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sorvex-htws-host"),
               { "--http", "0", "--ws", "0", "--folder", folder.path() });
    QByteArray line;
    // Output may arrive in pieces, so it is collected until a full line is there. A host that
    // exits or cannot be started ends the wait early, and without a match the port below stays 0.
    waitFor(
        [&] {
            line += host.readAllStandardOutput();
            return line.contains('\n') || host.state() == QProcess::NotRunning;
        },
        10000);
    const int ws = QRegularExpression(QStringLiteral("ws=(\\d+)"))
                       .match(QString::fromLatin1(line))
                       .captured(1)
                       .toInt();
    if (ws == 0) {
        out << "the test host did not start\n"
            << "commands rps=0 errors=1" << Qt::endl;
        return 1;
    }

    Load load;
    std::vector<std::unique_ptr<BenchClient>> pool;
    for (int i = 0; i < clients; ++i) {
        pool.push_back(std::make_unique<BenchClient>(i, window, &load));
        pool.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(ws)));
    }
    auto allConnected = [&] {
        for (const auto &client : pool) {
            if (!client->connected())
                return false;
        }
        return true;
    };
    // A client that fails to connect does not stop the run; it is counted as an error after the
    // load has ended.
    if (!waitFor(allConnected, 10000))
        QTextStream(stderr) << "not every client could connect\n";
    QElapsedTimer timer;
    timer.start();
    // The limit is a second longer than the run, so the condition normally ends the wait. The rate
    // is divided by the time really elapsed, not by the requested seconds.
    waitFor([&] { return timer.elapsed() >= seconds * 1000; }, seconds * 1000 + 1000);
    const double elapsed = timer.elapsed() / 1000.0;
    load.sending = false;
    // Whatever is still on its way must arrive too.
    waitFor([&] { return load.outstanding == 0; }, 5000);
    // Replies still outstanding after the 5 s of grace count as errors: 2 wrong and 3 missing give
    // 5.
    qint64 errors = load.errors + load.outstanding;
    if (load.outstanding > 0)
        QTextStream(stderr) << load.outstanding << " replies missing\n";
    // A lost connection adds one error on top of that client's missing replies. This has to be
    // read before the pool is cleared.
    for (const auto &client : pool) {
        if (!client->connected()) {
            ++errors;
            QTextStream(stderr) << "client lost: " << client->errorText() << '\n';
        }
    }
    pool.clear();
    host.kill();
    host.waitForFinished(3000);
    const qint64 rps = qint64(load.replies / elapsed);
    out << "clients=" << clients << " window=" << window << " seconds=" << elapsed << '\n';
    out << "commands rps=" << rps << " errors=" << errors << Qt::endl;
    // The rate was truncated to a whole number: 25000 replies in 5 s pass, 24999 give 4999 and
    // fail.
    return errors == 0 && rps >= 5000 ? 0 : 1;
}

const BenchRegistry::Entry entry("commands",
                                 "commands [--clients N] [--seconds S] [--window W]: echo "
                                 "commands over WebSocket against the test host",
                                 run);

} // namespace
