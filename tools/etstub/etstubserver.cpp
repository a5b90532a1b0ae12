/*
 * Gathers the bytes of each connection until an HTTP request head is complete, prints its target,
 * and then either leaves the client waiting or writes one reply and closes. In normal mode a file
 * in the reply folder is tried first, then the built-in bodies, and an unknown name gets 404. The
 * buffers, one per socket, are the only state that changes after construction.
 */
#include "etstubserver.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

// A 2 x 2 grey PNG.
const char eyesPng[] = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAAAAABX3VL4AAAADklEQVR4nGNoaGBoaAAABgYCASz"
                       "BUNcAAAAASUVORK5CYII=";

// The pixel fields agree with the fractions on a 1920 by 1080 area: 0.25 * 1920 = 480 and 0.5 *
// 1080 = 540.
const char sampleJson[] =
    R"({"sample":{"distance_cm":61.5,"focus":0.75,"l_pupil_mm":3.25,"l_pupil_x":40,)"
    R"("l_pupil_y":52,"l_x":0.25,"l_x_px":480,"l_y":0.5,"l_y_px":540,"r_pupil_mm":3.5,)"
    R"("r_pupil_x":41,"r_pupil_y":53,"r_x":0.75,"r_x_px":1440,"r_y":0.5,"r_y_px":540,)"
    R"("timestamp":123456789,"valid":"\u0001","x":0.5,"x_px":960,"y":0.5,"y_px":540}})";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

} // namespace

EtStubServer::EtStubServer(Mode mode, int errorCode, const QString &replyDir, QObject *parent)
    : QTcpServer(parent), m_mode(mode), m_errorCode(errorCode), m_replyDir(replyDir)
{
    connect(this, &QTcpServer::newConnection, this, &EtStubServer::onNewConnection);
}

void EtStubServer::onNewConnection()
{
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry goes before the socket, so a later socket at the same address cannot
            // inherit old bytes. Deletion is deferred because the socket is still emitting this
            // signal.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void EtStubServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // A head may arrive in pieces; until the blank line is there, the bytes stay buffered for the
    // next call.
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    // A request line without a second word gives an empty target, not an out-of-range access.
    const QByteArray target = requestLine.value(1);
    std::printf("PATH %s\n", target.constData());
    // Flushed at once, and before the mode check, so a reader on a pipe sees the target even in
    // Hang mode.
    std::fflush(stdout);
    if (m_mode == Mode::Hang)
        return;
    answer(socket, target);
}

void EtStubServer::answer(QTcpSocket *socket, const QByteArray &target)
{
    int status = 200;
    QByteArray body;
    if (m_mode == Mode::Error) {
        status = m_errorCode;
        body = R"({"result":false,"error":"stand-in told to fail"})";
    } else {
        const int amp = target.indexOf('&');
        // For "/startrecord&path=a", amp is 12 and the name is the 11 characters after the slash;
        // without '&', -1 takes the rest.
        const QByteArray name = target.mid(1, amp < 0 ? -1 : amp - 1);
        body = replyBody(name, target, &status);
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    // Closes only after the queued reply has been sent.
    socket->disconnectFromHost();
}

QByteArray EtStubServer::replyBody(const QByteArray &name, const QByteArray &target, int *status)
{
    // A replacement file keeps status 200 and skips the built-in work, so a "startrecord" file
    // means no gaze table is written.
    if (!m_replyDir.isEmpty()) {
        QFile file(QDir(m_replyDir).filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    if (name == "lastsample")
        return sampleJson;
    if (name == "eyesimage")
        return QByteArray(R"({"image":"data:image/png;base64,)") + eyesPng + "\"}";
    if (name == "calibrate" || name == "stoprecord")
        return R"({"result":true})";
    if (name == "startrecord") {
        const QByteArray prefix = "/startrecord&path=";
        const QString path = QUrl::fromPercentEncoding(target.mid(prefix.size()));
        if (target.startsWith(prefix) && writeGazeFile(path))
            return R"({"result":true})";
        *status = 500;
        return R"({"result":false,"error":"cannot write the gaze file"})";
    }
    *status = 404;
    return R"({"result":false,"error":"unknown request"})";
}

bool EtStubServer::writeGazeFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Declared after the file, so it is destroyed first and flushes its text while the file is
    // still open.
    QTextStream out(&file);
    out << "Timestamp,X_px,Y_px\n";
    for (int i = 0; i < 10; ++i)
        out << i * 40 << ',' << 900 + i * 3 << ',' << 500 + i * 2 << '\n';
    return true;
}
