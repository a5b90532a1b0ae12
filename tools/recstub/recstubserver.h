#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>

class QTcpSocket;

// A stand-in for the recording service on the loopback address, for tests: it prints every
// request target it receives as "PATH <target>" on standard output and answers
// {"result":true}.
//
// Threading: one thread, the event loop of main().
class RecStubServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit RecStubServer(QObject *parent = nullptr);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QHash<QTcpSocket *, QByteArray> m_buffers;
};
