#pragma once

#include "eyetrackersample.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Client of the local eye-tracker service (plain HTTP, http://127.0.0.1:3735 unless the
// environment variable SORVEX_ET_URL or setBaseUrl() names another base address).
//
// Every request is sent asynchronously and none is waited for. A request that gets no
// answer within timeout() ends like one to an unreachable service: one debug line, no
// signal. At most one request of each kind is in flight. A poll (last sample, eyes image)
// made while the previous one of its kind is still pending is dropped, so a hung service
// never piles up requests from the 250 ms pollers; a command (calibrate, start or stop
// recording) is queued instead and sent when the one before it has finished, since a lost
// stop would leave the service recording.
//
// Threading: GUI thread only (or, generally, the thread the client lives on); the signals
// are emitted on that thread.
class ETWrapper : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultTimeoutMs = 2000;

    explicit ETWrapper(QObject *parent = nullptr);

    // The base address from SORVEX_ET_URL, or the standard local service.
    static QUrl defaultBaseUrl();

    QUrl baseUrl() const { return m_baseUrl; }
    void setBaseUrl(const QUrl &url);
    int timeout() const { return m_timeoutMs; }
    void setTimeout(int milliseconds);

    void requestLastSample();
    void requestEyesImage();
    void calibrate(int screen);
    // path: the camera recording's video file; the service writes path + "_et.csv".
    void startRecording(const QString &path);
    void stopRecording();

    // The JSON "sample" object of a last-sample reply, read field by field.
    static EyeTrackerSample sampleFromJson(const QByteArray &body);
    // The bytes that an eyes-image reply body hands out (base64 text of a PNG).
    static QByteArray eyesImageFromJson(const QByteArray &body);

signals:
    void eyesRecieved(const QByteArray &base64);
    void lastSampleRecieved(const EyeTrackerSample &sample);

private:
    enum Kind { LastSample, EyesImage, Calibrate, StartRecord, StopRecord, KindCount };

    // encodedPath: the text after the port, already percent-encoded where needed.
    void send(Kind kind, const QNetworkRequest &request);
    QNetworkRequest makeRequest(const QByteArray &encodedPath) const;
    void onReplyFinished(QNetworkReply *reply);
    void sendQueued(int kind);

    QNetworkAccessManager *m_manager = nullptr;
    QUrl m_baseUrl;
    // The two polled requests are built once per base address and reused by every poll.
    QNetworkRequest m_lastSampleRequest;
    QNetworkRequest m_eyesImageRequest;
    int m_timeoutMs = defaultTimeoutMs;
    QPointer<QNetworkReply> m_pending[KindCount];
    QQueue<QNetworkRequest> m_queued[KindCount];
};
