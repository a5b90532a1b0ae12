/*
 * Queues face results as JSON records and hands them out in answers to HTTP request paths. start()
 * builds the settings, the handler and then the listener, which needs both. Results enter through
 * onEmotionsDetected(), which has frameRecord() turn each into JSON, and leave through
 * processRequest(), whose "/getframes" branch empties the queue. One mutex guards the queue, the
 * frame counter and the camera choice, while the process-wide instance is an atomic pointer
 * outside that lock.
 */
#include "afeexchange.h"

#include "camerawatcher.h"
#include "emotionvocabulary.h"
#include "httplistener.h"
#include "kxmath.h"
#include "requesthandler.h"
#include "sxemotion.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>

#include <atomic>

namespace {

std::atomic<AfeExchange *> processFeed { nullptr };

// Turns radians into degrees with two significant digits: 0.5 becomes "29" and 0.05 becomes "2.9".
QString degreesText(float radians)
{
    const float degrees = radians * 57.29578f;
    return QString::number(double(degrees), 'g', 2);
}

} // namespace

AfeExchange::AfeExchange(QObject *parent) : QObject(parent)
{
    start(QStringLiteral("listerner.ini"), defaultPort);
}

AfeExchange::AfeExchange(const QString &settingsFile, int port, QObject *parent) : QObject(parent)
{
    start(settingsFile, port);
}

void AfeExchange::start(const QString &settingsFile, int port)
{
    // The exchange succeeds only while no feed is registered, so a second feed, such as one on a
    // test port, leaves the first in place. It needs a variable for the expected value because a
    // failed exchange overwrites it.
    AfeExchange *none = nullptr;
    processFeed.compare_exchange_strong(none, this);
    // Registered by name so that queued signal connections can carry a FaceDetection from one
    // thread to another.
    qRegisterMetaType<FaceDetection>("FaceDetection");
    // The application object owns the settings, unless the feed runs on another thread (a
    // parent must live on the same thread).
    QObject *owner = QCoreApplication::instance();
    if (!owner || owner->thread() != QThread::currentThread())
        owner = this;
    m_settings = new QSettings(settingsFile, QSettings::IniFormat, owner);
    // Has to come before the listener is built, because the listener takes its port from these
    // settings.
    m_settings->setValue(QStringLiteral("port"), port);
    m_handler = new RequestHandler(this);
    // The listener's own log lines tell whether it could bind; the feed goes on either way.
    m_listener = new HttpListener(m_settings, m_handler);
}

AfeExchange::~AfeExchange()
{
    // The listener ends its connection threads before the handler they call goes away.
    delete m_listener;
    delete m_handler;
    // Clears the global pointer only if it still names this object, so destroying a second feed
    // does not unregister the first.
    AfeExchange *self = this;
    processFeed.compare_exchange_strong(self, nullptr);
}

void AfeExchange::stop()
{
    if (m_listener)
        m_listener->stop();
}

void AfeExchange::ensureStarted()
{
    // The result of new is not kept because the constructor registers the object in processFeed
    // through start().
    if (!processFeed.load())
        new AfeExchange(nullptr);
}

AfeExchange *AfeExchange::instance()
{
    return processFeed.load();
}

bool AfeExchange::isListening() const
{
    return m_listener && m_listener->isListening();
}

QHostAddress AfeExchange::serverAddress() const
{
    return isListening() ? m_listener->serverAddress() : QHostAddress();
}

int AfeExchange::serverPort() const
{
    return isListening() ? int(m_listener->serverPort()) : 0;
}

QJsonDocument AfeExchange::processRequest(const QString &path)
{
    // Matching ignores case, so "/GetFrames" works too, and an unknown path is echoed in lower
    // case with a false result.
    const QString lower = path.toLower();
    QJsonObject answer { { QStringLiteral("result"), true } };
    if (lower == QLatin1String("/hello")) {
        answer.insert(QStringLiteral("hello"), QStringLiteral("there"));
    } else if (lower == QLatin1String("/getcameras")) {
        listCameras(answer);
    } else if (lower.startsWith(QLatin1String("/setcamera"))) {
        // Matched by prefix, unlike the other requests, because the values follow in the same
        // path.
        setCamera(lower);
    } else if (lower == QLatin1String("/getframes")) {
        answer.insert(QStringLiteral("frames"), takeFrames());
    } else {
        answer.insert(QStringLiteral("action"), lower);
        answer.insert(QStringLiteral("result"), false);
    }
    return QJsonDocument(answer);
}

QJsonArray AfeExchange::takeFrames()
{
    QMutexLocker lock(&m_mutex);
    qDebug() << "Getting frames" << m_frames.size();
    QJsonArray frames;
    for (const QJsonObject &frame : qAsConst(m_frames))
        frames.append(frame);
    // Cleared under the same lock as the copy; a record added between the two steps would
    // otherwise be lost without having been sent.
    m_frames.clear();
    return frames;
}

void AfeExchange::listCameras(QJsonObject &answer) const
{
    QJsonArray cameras;
    CameraWatcher *watcher = CameraWatcher::Instance();
    const int count = watcher->count();
    for (int i = 0; i < count; ++i) {
        // A copy taken under the registry's lock: a camera may go away on the GUI thread.
        const CameraDescription camera = watcher->describe(i);
        // Skipped entries leave gaps: if camera 1 of three is invalid, the list carries the
        // indexes 0 and 2. Clients must send back "index", not the position in the array.
        if (!camera.valid)
            continue;
        QJsonArray sizes;
        for (const QSize &size : camera.frameSizes)
            sizes.append(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        cameras.append(QJsonObject { { QStringLiteral("index"), i },
                                     { QStringLiteral("name"), camera.moniker },
                                     { QStringLiteral("sizes"), sizes } });
    }
    answer.insert(QStringLiteral("cameras"), cameras);
}

void AfeExchange::setCamera(const QString &path)
{
    // Values count by position, and the names before '=' are ignored.
    // "/setcamera/index=1&w=640&h=480" gives "1", "640" and "480", stored as the name of camera 1
    // followed by "|640x480". Parts without '=' are dropped, and fewer than three values leave the
    // earlier choice untouched.
    QStringList values;
    for (const QString &part : path.split(QLatin1Char('&'))) {
        const QStringList pieces = part.split(QLatin1Char('='));
        if (pieces.size() > 1)
            values.append(pieces.at(1));
    }
    if (values.size() < 3)
        return;
    const int index = values.at(0).toInt();
    if (index < 0)
        return;
    // Looked up before the lock is taken, so m_mutex is not held during the call into the camera
    // registry.
    const QString name = CameraWatcher::Instance()->getCameraNameByIndex(index);
    if (name.isEmpty())
        return;
    QMutexLocker lock(&m_mutex);
    m_cameraChoice = name + QLatin1Char('|') + values.at(1) + QLatin1Char('x') + values.at(2);
}

QString AfeExchange::cameraChoice() const
{
    QMutexLocker lock(&m_mutex);
    return m_cameraChoice;
}

int AfeExchange::queuedFrames() const
{
    QMutexLocker lock(&m_mutex);
    return m_frames.size();
}

QJsonObject AfeExchange::frameRecord(const FaceDetection &detection, int frameWidth,
                                     int frameHeight, int frameNumber, qint64 timestampMs)
{
    const cv::Rect box = KXMath::boundingRectangle(detection.landmarks);
    QJsonObject emotions;
    // Engine ids start at 1 here, so id 0 gets no entry. Each id is mapped to its place in
    // detection.emotions, and one with no mapping or no score is written as 0 instead of being
    // left out.
    for (int id = 1; id < engineEmotionCount; ++id) {
        const int emotion = emotionFromEngineId(id);
        const int value = emotion >= 0 && emotion < detection.emotions.size()
            ? detection.emotions.at(emotion)
            : 0;
        emotions.insert(sx::emotionName(std::int8_t(id)), value);
    }
    const QJsonObject face {
        { QStringLiteral("id"), 0 },
        { QStringLiteral("x"), box.x },
        { QStringLiteral("y"), box.y },
        { QStringLiteral("w"), box.width },
        { QStringLiteral("h"), box.height },
        { QStringLiteral("fw"), frameWidth },
        { QStringLiteral("fh"), frameHeight },
        { QStringLiteral("yaw"), degreesText(detection.headRotation.x()) },
        { QStringLiteral("pitch"), degreesText(detection.headRotation.y()) },
        { QStringLiteral("roll"), degreesText(detection.headRotation.z()) },
        { QStringLiteral("emotions"), emotions },
    };
    // A record holds exactly one face, which is why the face id above is fixed at 0.
    return QJsonObject { { QStringLiteral("frame"), frameNumber },
                         { QStringLiteral("timestamp"), timestampMs },
                         { QStringLiteral("faces"), QJsonArray { face } } };
}

void AfeExchange::onEmotionsDetected(FaceDetection detection, int frameWidth, int frameHeight)
{
    // Held over both the append and the counter step, so frame numbers follow the queue order even
    // when several threads deliver results.
    QMutexLocker lock(&m_mutex);
    // Trimming comes before the append: with six records queued the oldest goes, and the new one
    // brings the queue back to six.
    while (m_frames.size() > queueLimit)
        m_frames.removeFirst();
    // The timestamp is the moment of queuing, in milliseconds since the epoch.
    m_frames.append(frameRecord(detection, frameWidth, frameHeight, m_frameCounter,
                                QDateTime::currentMSecsSinceEpoch()));
    // Wraps like the 32-bit counter it is instead of overflowing.
    m_frameCounter = qint32(quint32(m_frameCounter) + 1u);
}
