#pragma once

// Helpers of the command server tests: reserved loopback ports and curl runs that keep the
// calling thread's event loop turning (the servers under test may live on that thread).

#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>

namespace servertest {

// A loopback port held for the server under test. A port merely found free can be taken by
// another test before the server binds it (and after the server closes it). This one stays
// bound, not listening and with SO_REUSEADDR, while the reservation lives: other binds to any
// port and outgoing connections pass it by, while a listener with SO_REUSEADDR (a QTcpServer
// on Linux) can still bind it. Keep it alive as long as the test uses the port.
class PortReservation
{
public:
    PortReservation()
    {
        m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::ReuseAddressHint);
    }
    int port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

struct Curl
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// curl gives up after timeoutMs; the caller's wait allows a little more for it to exit.
inline Curl curl(const QStringList &args, int timeoutMs = 30000)
{
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 5000, &loop, &QEventLoop::quit);
    process.start("curl",
                  QStringList { "-sS", "--max-time", QString::number(timeoutMs / 1000) } + args);
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
    }
    return { process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError() };
}

} // namespace servertest
