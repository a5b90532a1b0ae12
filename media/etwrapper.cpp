/*
 * Talks to the eye tracker through asynchronous GET requests and turns the JSON replies into
 * signals. The public calls go through send(), which keeps one pending reply per kind; the
 * manager's finished signal leads to onReplyFinished(), which frees that slot, emits the parsed
 * result of a poll and starts the next queued command of the same kind. The pending slots and
 * queues are indexed by Kind, so a slot must be cleared before its queue can move on.
 */
#include "etwrapper.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cmath>
#include <limits>

namespace {

// Indexed by Kind, so the order must match the enum; used for debug output only.
const char *const kindNames[] = { "lastsample", "eyesimage", "calibrate", "startrecord",
                                  "stoprecord" };

// A JSON number truncated toward zero; 0 for anything else. Out-of-range numbers are
// clamped, since converting them to an integer type is undefined.
template<typename Int>
Int truncatedInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    // For qint32, 12.9 gives 12, -12.9 gives -12 and 3e9 gives 2147483647.
    const double number = std::trunc(value.toDouble());
    // The comparison includes equality because the largest qint64 has no exact double: it rounds
    // up to 2^63, which is itself out of range for the cast.
    if (number >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (number <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(number);
}

double number(const QJsonValue &value)
{
    return value.isDouble() ? value.toDouble() : 0.0;
}

// A body that is not a JSON object gives an empty object, so later lookups find nothing and fall
// back to zero, false or empty text.
QJsonObject parseObject(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

ETWrapper::ETWrapper(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // Registration lets the sample type travel through queued connections, where Qt has to copy
    // the argument by its type.
    qRegisterMetaType<EyeTrackerSample>("EyeTrackerSample");
    connect(m_manager, &QNetworkAccessManager::finished, this, &ETWrapper::onReplyFinished);
    setBaseUrl(defaultBaseUrl());
}

QUrl ETWrapper::defaultBaseUrl()
{
    const QByteArray fromEnvironment = qgetenv("SORVEX_ET_URL");
    if (!fromEnvironment.isEmpty()) {
        const QUrl url(QString::fromUtf8(fromEnvironment));
        // The host check catches an address without a scheme: "localhost:3735" parses with
        // "localhost" as the scheme and has no host.
        if (url.isValid() && !url.host().isEmpty())
            return url;
        qDebug() << "ETWrapper: SORVEX_ET_URL is not a usable address";
    }
    return QUrl(QStringLiteral("http://127.0.0.1:3735"));
}

// Rebuilds both cached poll requests, which would otherwise keep the old address. Commands already
// queued still go to the address they were built with.
void ETWrapper::setBaseUrl(const QUrl &url)
{
    m_baseUrl = url;
    m_lastSampleRequest = makeRequest("/lastsample");
    m_eyesImageRequest = makeRequest("/eyesimage");
}

void ETWrapper::setTimeout(int milliseconds)
{
    // At least 1, because a transfer timeout of 0 switches the timeout off in Qt, and a reply that
    // never finishes would block its kind for good.
    m_timeoutMs = qMax(1, milliseconds);
    m_lastSampleRequest.setTransferTimeout(m_timeoutMs);
    m_eyesImageRequest.setTransferTimeout(m_timeoutMs);
}

QNetworkRequest ETWrapper::makeRequest(const QByteArray &encodedPath) const
{
    // The service takes its arguments after "&" inside the path, not in a query.
    QByteArray base = m_baseUrl.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery |
                                          QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    // The base has lost its path and trailing slash, so encodedPath must start with "/". It is
    // parsed as already encoded, which keeps a "%23" from turning back into "#".
    QNetworkRequest request(QUrl::fromEncoded(base + encodedPath, QUrl::StrictMode));
    request.setTransferTimeout(m_timeoutMs);
    return request;
}

void ETWrapper::requestLastSample()
{
    send(LastSample, m_lastSampleRequest);
}

void ETWrapper::requestEyesImage()
{
    send(EyesImage, m_eyesImageRequest);
}

void ETWrapper::calibrate(int screen)
{
    send(Calibrate, makeRequest("/calibrate&screen=" + QByteArray::number(screen)));
}

void ETWrapper::startRecording(const QString &path)
{
    // Everything but "/" and the unreserved characters is percent-encoded, so a "#", "?",
    // "&" or "%" in a recording name neither cuts the path nor adds an argument.
    const QByteArray encoded = QUrl::toPercentEncoding(path + QStringLiteral("_et.csv"), "/");
    // A path "a b#1.avi" is sent as "a%20b%231.avi_et.csv".
    send(StartRecord, makeRequest("/startrecord&path=" + encoded));
}

void ETWrapper::stopRecording()
{
    send(StopRecord, makeRequest("/stoprecord"));
}

// Sends at once when no request of this kind is in flight. Kinds do not hold each other back: a
// pending poll never delays a command.
void ETWrapper::send(Kind kind, const QNetworkRequest &request)
{
    if (m_pending[kind]) {
        // Both pollers ask for the last sample; one reply serves them all, so a skipped
        // poll is normal. A command waits for its turn.
        if (kind != LastSample && kind != EyesImage) {
            qDebug() << "ETWrapper: previous request still pending, queued:" << kindNames[kind];
            m_queued[kind].enqueue(request);
        }
        return;
    }
    m_pending[kind] = m_manager->get(request);
}

// Sends at most one queued request; its own reply then brings the next, so commands of one kind go
// out in the order they were made. The KindCount test must come first, since that value lies past
// the end of both arrays.
void ETWrapper::sendQueued(int kind)
{
    if (kind < KindCount && !m_pending[kind] && !m_queued[kind].isEmpty())
        m_pending[kind] = m_manager->get(m_queued[kind].dequeue());
}

// Missing or mistyped fields become 0, so a body without a usable "sample" object gives a default
// sample with valid false.
EyeTrackerSample ETWrapper::sampleFromJson(const QByteArray &body)
{
    const QJsonValue value = parseObject(body).value(QLatin1String("sample"));
    const QJsonObject o = value.toObject();
    EyeTrackerSample s;
    s.distance_cm = number(o.value(QLatin1String("distance_cm")));
    s.focus = number(o.value(QLatin1String("focus")));
    s.l_pupil_mm = number(o.value(QLatin1String("l_pupil_mm")));
    s.l_pupil_x = truncatedInt<qint32>(o.value(QLatin1String("l_pupil_x")));
    s.l_pupil_y = truncatedInt<qint32>(o.value(QLatin1String("l_pupil_y")));
    s.l_x = number(o.value(QLatin1String("l_x")));
    s.l_x_px = truncatedInt<qint32>(o.value(QLatin1String("l_x_px")));
    s.l_y = number(o.value(QLatin1String("l_y")));
    s.l_y_px = truncatedInt<qint32>(o.value(QLatin1String("l_y_px")));
    s.r_pupil_mm = number(o.value(QLatin1String("r_pupil_mm")));
    s.r_pupil_x = truncatedInt<qint32>(o.value(QLatin1String("r_pupil_x")));
    s.r_pupil_y = truncatedInt<qint32>(o.value(QLatin1String("r_pupil_y")));
    s.r_x = number(o.value(QLatin1String("r_x")));
    s.r_x_px = truncatedInt<qint32>(o.value(QLatin1String("r_x_px")));
    s.r_y = number(o.value(QLatin1String("r_y")));
    s.r_y_px = truncatedInt<qint32>(o.value(QLatin1String("r_y_px")));
    s.timestamp = truncatedInt<qint64>(o.value(QLatin1String("timestamp")));
    // The service marks a valid sample with the one-character text "\u0001".
    const QJsonValue valid = o.value(QLatin1String("valid"));
    s.valid = valid.isString() && valid.toString() == QString(QChar(1));
    s.x = number(o.value(QLatin1String("x")));
    s.x_px = truncatedInt<qint32>(o.value(QLatin1String("x_px")));
    s.y = number(o.value(QLatin1String("y")));
    s.y_px = truncatedInt<qint32>(o.value(QLatin1String("y_px")));
    return s;
}

// Strips the data-URL prefix so that only the base64 text remains, which is not decoded here. A
// missing or non-text "image" gives an empty array.
QByteArray ETWrapper::eyesImageFromJson(const QByteArray &body)
{
    QString image = parseObject(body).value(QLatin1String("image")).toString();
    image.remove(QStringLiteral("data:image/png;base64,"), Qt::CaseSensitive);
    return image.toUtf8();
}

void ETWrapper::onReplyFinished(QNetworkReply *reply)
{
    int kind = KindCount;
    for (int k = 0; k < KindCount; ++k) {
        if (m_pending[k] == reply) {
            kind = k;
            // Cleared before the signals below, so a receiver that polls again from its slot gets
            // a new request sent instead of dropped.
            m_pending[k] = nullptr;
        }
    }
    // A failed request emits nothing but still reaches the cleanup below, so it cannot hold up the
    // commands queued behind it.
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "ETWrapper: request failed:" << reply->errorString();
    } else if (kind == LastSample) {
        emit lastSampleRecieved(sampleFromJson(reply->readAll()));
    } else if (kind == EyesImage) {
        emit eyesRecieved(eyesImageFromJson(reply->readAll()));
    }
    // Deferred, because the reply is still in use while its finished signal is being delivered.
    reply->deleteLater();
    sendQueued(kind);
}
