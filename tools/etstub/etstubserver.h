#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A stand-in for the eye-tracker service on the loopback address, for tests.
//
// It answers "lastsample", "eyesimage", "calibrate", "startrecord" and "stoprecord" in the
// service's forms, prints every request target it receives as "PATH <target>" on standard
// output, and on "startrecord" writes a small gaze table to the decoded path. A file named
// after the request in the reply folder replaces the built-in reply body. It can be told to
// answer every request with an HTTP error, or never to answer at all.
//
// Threading: one thread, the event loop of main().
class EtStubServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class Mode { Normal, Error, Hang };

    EtStubServer(Mode mode, int errorCode, const QString &replyDir, QObject *parent = nullptr);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &target);
    QByteArray replyBody(const QByteArray &name, const QByteArray &target, int *status);
    static bool writeGazeFile(const QString &path);

    Mode m_mode;
    int m_errorCode;
    QString m_replyDir;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
