/*
 * Starts a feed thread, one producer thread and a set of client threads, then turns the clients'
 * round-trip times into throughput and percentiles. Each client writes only its own ClientResult,
 * so the results need no lock, and run reads them after joining the clients. The producer runs
 * until an atomic flag is cleared, which happens once the elapsed time has been taken, so the feed
 * is under load for the whole measurement.
 */
#include "afeexchange.h"
#include "benchregistry.h"
#include "feedthread.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

// Drives the live results feed on a free loopback port with keep-alive clients that alternate
// "/getframes" and "/hello" while a producer keeps queuing frames. Plain blocking sockets on
// the client side keep the clients cheap, so the figure is the feed's.
namespace {

struct ClientResult
{
    // One entry per good reply, in microseconds; a failed request adds to errors instead and
    // leaves no sample.
    std::vector<int> latenciesUs;
    int errors = 0;
};

int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without TCP_NODELAY the kernel may hold a small request back to merge it with later data,
    // and that wait would show up as latency.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A reply that stalls for five seconds makes recv fail, so the client thread gets back to its
    // deadline check and can be joined.
    timeval timeout { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads one reply with a Content-Length body; false on a broken or non-200 reply.
bool readReply(int fd, std::string &pending)
{
    char buffer[16384];
    // Parses before receiving, so bytes already in pending are used first. A reply split over
    // several recv calls is looked at again after each chunk until it is whole.
    for (;;) {
        const size_t end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            const std::string head = pending.substr(0, end);
            const size_t at = head.find("Content-Length: ");
            if (at == std::string::npos)
                return false;
            const size_t length = std::stoul(head.substr(at + 16));
            // A reply takes the header, the 4-byte blank-line separator and the body: with end at
            // 100 and a length of 250, 354 bytes must be there.
            if (pending.size() >= end + 4 + length) {
                const bool ok = head.compare(0, 13, "HTTP/1.1 200 ") == 0 && length > 0 &&
                    pending[end + 4] == '{';
                // Removes just this reply; bytes behind it stay in pending for the next call on
                // the same connection.
                pending.erase(0, end + 4 + length);
                return ok;
            }
        }
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the peer closed the connection, a negative value an error or the receive
        // timeout.
        if (got <= 0)
            return false;
        pending.append(buffer, size_t(got));
    }
}

void runClient(int port, std::chrono::steady_clock::time_point deadline, ClientResult &result)
{
    static const std::string requests[2] = {
        "GET /getframes HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
        "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
    };
    int fd = connectTo(port);
    std::string pending;
    // n grows on failed passes too, so the choice of request follows the pass number, not the
    // number of good replies.
    for (int n = 0; std::chrono::steady_clock::now() < deadline; ++n) {
        if (fd < 0) {
            ++result.errors;
            fd = connectTo(port);
            pending.clear();
            continue;
        }
        const std::string &request = requests[n % 2];
        const auto start = std::chrono::steady_clock::now();
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE would
        // end the whole benchmark. A short send counts as a failure too.
        const bool sent =
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
        if (!sent || !readReply(fd, pending)) {
            ++result.errors;
            ::close(fd);
            // The next pass sees -1, reconnects and clears pending, so a half-read reply is not
            // matched with a later request.
            fd = -1;
            continue;
        }
        result.latenciesUs.push_back(int(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count()));
    }
    if (fd >= 0)
        ::close(fd);
}

FaceDetection sampleDetection()
{
    FaceDetection face;
    face.success = true;
    // Lays the 70 points out in rows of ten: i = 23 gives x = 200 + 3 * 12 = 236 and y = 150 + 2 *
    // 15 = 180.
    for (int i = 0; i < 70; ++i)
        face.landmarks.append(QPoint(200 + i % 10 * 12, 150 + i / 10 * 15));
    face.headRotation = QVector3D(0.1f, -0.05f, 0.02f);
    face.emotions = { 5, 0, 2, 71, 3, 10 };
    return face;
}

int run(const QStringList &args)
{
    // toInt gives 0 for text that is no number, and qMax lifts that to 1.
    const int seconds = args.size() > 0 ? qMax(1, args.at(0).toInt()) : 5;
    const int clientCount = args.size() > 1 ? qMax(1, args.at(1).toInt()) : 50;
    QTextStream out(stdout);
    // Two debug lines per request would measure the terminal, not the feed.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QTemporaryDir dir;
    FeedThread feedThread(dir.filePath(QStringLiteral("listerner.ini")));
    feedThread.startAndWait();
    if (feedThread.port() <= 0) {
        out << "http: the feed could not listen\n";
        return 1;
    }
    AfeExchange *feed = feedThread.feed();

    std::atomic<bool> producing { true };
    std::atomic<long> produced { 0 };
    std::thread producer([&] {
        const FaceDetection face = sampleDetection();
        while (producing) {
            feed->onEmotionsDetected(face, 640, 480);
            ++produced;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // Sized before the threads start and not resized afterwards, because each client holds a
    // reference to its element.
    std::vector<ClientResult> results(static_cast<size_t>(clientCount));
    std::vector<std::thread> clients;
    QElapsedTimer timer;
    timer.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; i < clientCount; ++i)
        clients.emplace_back(runClient, feedThread.port(), deadline, std::ref(results[size_t(i)]));
    for (std::thread &client : clients)
        client.join();
    // Taken after the joins, so it includes replies that were still under way at the deadline.
    const double elapsed = timer.nsecsElapsed() / 1e9;
    producing = false;
    producer.join();

    std::vector<int> latencies;
    int errors = 0;
    for (const ClientResult &result : results) {
        latencies.insert(latencies.end(), result.latenciesUs.begin(), result.latenciesUs.end());
        errors += result.errors;
    }
    std::sort(latencies.begin(), latencies.end());
    // Index into the sorted samples: 250 of them give 250 * 99 / 100 = 247. Dividing by 1000 turns
    // microseconds into milliseconds.
    const double p99 = latencies.empty()
        ? 0.0
        : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)] / 1000.0;
    const double p50 = latencies.empty() ? 0.0 : latencies[latencies.size() / 2] / 1000.0;
    const double rps = latencies.size() / elapsed;
    out << "http: " << clientCount << " keep-alive clients for " << seconds << " s, "
        << latencies.size() << " replies, " << produced << " frames queued, p50 "
        << QString::number(p50, 'f', 3) << " ms\n";
    out << "http rps=" << qRound(rps) << " p99_ms=" << QString::number(p99, 'f', 2)
        << " errors=" << errors << "\n";
    return errors == 0 ? 0 : 1;
}

const BenchRegistry::Entry
    entry("http", "http [SECONDS [CLIENTS]]  the live feed under keep-alive clients", run);

} // namespace
