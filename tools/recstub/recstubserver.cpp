/*
 * Gathers the bytes of each connection in a buffer of its own and answers every complete request
 * head found there with the same JSON. A buffer appears with the first data of a socket and goes
 * when the socket disconnects.
 */
#include "recstubserver.h"

#include <QTcpSocket>

#include <cstdio>

RecStubServer::RecStubServer(QObject *parent) : QTcpServer(parent)
{
    connect(this, &QTcpServer::newConnection, this, &RecStubServer::onNewConnection);
}

void RecStubServer::onNewConnection()
{
    while (QTcpSocket *socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void RecStubServer::onReadyRead(QTcpSocket *socket)
{
    // A head may arrive in several reads: the part received so far waits here until its blank line
    // comes.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    int end;
    // One answer per complete request head; bodies are not expected (GET only).
    while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        const QByteArray requestLine = head.left(head.indexOf("\r\n"));
        std::printf("PATH %s\n", requestLine.split(' ').value(1).constData());
        // Output to a pipe is buffered in blocks; without the flush a waiting reader would not see
        // the line in time.
        std::fflush(stdout);
        const QByteArray body = R"({"result":true})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
}
