#pragma once

#include "facedetection.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class HttpListener;
class QSettings;
class RequestHandler;

// The live results feed: a small HTTP service on the loopback address through which other
// programs greet the system ("/hello"), list its cameras ("/getcameras"), choose one
// ("/setcamera") and fetch the queued face results ("/getframes") as compact JSON. Its
// listener reads "listerner.ini" in the working directory; the feed writes its port there at
// every start.
//
// Threading: constructed on a thread with an event loop (the GUI thread), which accepts the
// connections; requests are answered on the listener's connection threads, several at once.
// onEmotionsDetected may be called from any thread. The frame queue and the frame counter are
// under one lock, so a "/getframes" drain hands out each queued record exactly once.
class AfeExchange : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultPort = 31110;
    // Records kept beyond the newest one; the queue never holds more than this plus one.
    static constexpr int queueLimit = 5;

    // The process-wide feed on "listerner.ini" and port 31110.
    explicit AfeExchange(QObject *parent = nullptr);
    // A feed on another settings file and port (0: any free port), for tests and benches.
    AfeExchange(const QString &settingsFile, int port, QObject *parent = nullptr);
    ~AfeExchange() override;

    // Creates the process-wide feed, with no parent, when there is none.
    static void ensureStarted();
    // The process-wide feed (the first one constructed), null before.
    static AfeExchange *instance();

    // Closes the port and ends the connection threads, waiting for them; used at quit so no
    // connection thread is still running while the process tears down. Not restarted.
    void stop();

    bool isListening() const;
    QHostAddress serverAddress() const;
    // The port the feed listens on, 0 when it could not bind.
    int serverPort() const;

    // The JSON answer to a request path (the decoded path, without the query).
    QJsonDocument processRequest(const QString &path);
    void listCameras(QJsonObject &answer) const;
    void setCamera(const QString &path);
    // The camera choice of the last valid "/setcamera" ("name|WxH"), empty before.
    QString cameraChoice() const;
    int queuedFrames() const;

    // One frame record as the feed queues it.
    static QJsonObject frameRecord(const FaceDetection &detection, int frameWidth, int frameHeight,
                                   int frameNumber, qint64 timestampMs);

public slots:
    void onEmotionsDetected(FaceDetection detection, int frameWidth, int frameHeight);

private:
    void start(const QString &settingsFile, int port);
    QJsonArray takeFrames();

    QSettings *m_settings = nullptr;
    RequestHandler *m_handler = nullptr;
    HttpListener *m_listener = nullptr;

    mutable QMutex m_mutex;
    QList<QJsonObject> m_frames;
    qint32 m_frameCounter = 0;
    QString m_cameraChoice;
};
