/*
 * Runs identification as requests and passes. Callers leave a face or set a flag under the mutex
 * and wake the worker; a process() pass then takes the flags, clears the classifier and rebuilds
 * the database if asked to, and finally compares the pending face, in that order. Results leave as
 * signals. Slow work such as reading images and comparing is done outside the lock, so callers are
 * not held up by it.
 */
#include "faceidentifierthread.h"

#include "faceidentifier.h"
#include "fileutilities.h"
#include "imageconversions.h"
#include "kxcv.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

FaceIdentifierThread::FaceIdentifierThread(const QString &databasePath, QObject *)
    : KXThread(nullptr), m_databasePath(FileUtilities::FolderSlash(databasePath))
{
    setObjectName(QStringLiteral("FaceIdentifierThread"));
    qRegisterMetaType<QMap<int, int>>("QMap<int,int>");
    qRegisterMetaType<UserRecord>("UserRecord");
    FileUtilities::createIfNotExists(m_databasePath);
    // Every request wakes the loop; polling would only wake an idle program.
    setPolling(false);
    // Last, because the worker may call the overrides and use the members as soon as it runs.
    initAndStart();
}

FaceIdentifierThread::~FaceIdentifierThread()
{
    // The worker must have ended before the members it uses are destroyed. After endwork() the
    // pointer is null and the delete does nothing.
    finish();
    wait();
    delete m_identifier.load();
}

void FaceIdentifierThread::submitFace(const cv::Mat &face, const QList<QPoint> &points)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_noFacePending)
            return;
        // Copying a cv::Mat shares the pixel buffer, so the caller must not draw into it after
        // submitting.
        m_pendingFace = face;
        m_pendingPoints = points;
        m_noFacePending = false;
    }
    wakeWork();
}

bool FaceIdentifierThread::isDatabaseReady() const
{
    QMutexLocker lock(&m_mutex);
    return !m_rebuildRequested;
}

QList<UserRecord> FaceIdentifierThread::users() const
{
    QMutexLocker lock(&m_mutex);
    return m_users;
}

UserRecord FaceIdentifierThread::findUser(int id) const
{
    QMutexLocker lock(&m_mutex);
    for (const UserRecord &user : m_users) {
        if (user.id == id)
            return user;
    }
    return UserRecord();
}

void FaceIdentifierThread::reloadDatabase()
{
    emit databaseRebuiltStarted();
    {
        QMutexLocker lock(&m_mutex);
        m_rebuildRequested = true;
        ++m_rebuildSerial;
    }
    wakeWork();
}

void FaceIdentifierThread::clearDatabase()
{
    {
        QMutexLocker lock(&m_mutex);
        m_users.clear();
        m_clearRequested = true;
    }
    wakeWork();
}

void FaceIdentifierThread::startwork()
{
    if (!m_identifier)
        m_identifier = new FaceIdentifier(nullptr);
    if (!m_identifier.load()->isReady())
        m_identifier.load()->createClassifier();
}

void FaceIdentifierThread::endwork()
{
    delete m_identifier.exchange(nullptr);
}

void FaceIdentifierThread::process()
{
    FaceIdentifier *identifier = m_identifier;
    bool rebuildWanted = false;
    bool clearWanted = false;
    {
        QMutexLocker lock(&m_mutex);
        // Only read here: rebuild() clears the flag when it is done, so a request waits while the
        // classifier is not ready.
        rebuildWanted = m_rebuildRequested;
        clearWanted = m_clearRequested;
        m_clearRequested = false;
    }
    if (clearWanted && identifier)
        identifier->resetDatabase();
    if (identifier && identifier->isReady() && rebuildWanted)
        rebuild();
    identifyPending();
}

void FaceIdentifierThread::rebuild()
{
    FaceIdentifier *identifier = m_identifier;
    quint64 serial = 0;
    {
        QMutexLocker lock(&m_mutex);
        m_users.clear();
        // If reloadDatabase() runs during the rebuild, the serial goes from, say, 3 to 4; the
        // check at the end then leaves the request set, and the next pass rebuilds again.
        serial = m_rebuildSerial;
    }
    identifier->resetDatabase();

    const QDir database(m_databasePath);
    const QStringList folders = database.entryList(
        QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    QList<UserRecord> built;
    // A person's index is the place of the folder in the sorted list, so ids may change between
    // rebuilds: without the first of three folders, the second moves from 1 to 0.
    for (int i = 0; i < folders.size(); ++i)
        built.append(readPerson(i, folders.at(i)));

    {
        QMutexLocker lock(&m_mutex);
        m_users = built;
    }
    {
        QMutexLocker lock(&m_mutex);
        if (m_rebuildSerial == serial)
            m_rebuildRequested = false;
    }
    // Ready before the signal: a listener that connects and then finds the database not
    // ready is sure to get the signal.
    emit databaseRebuilt();
    qDebug() << "Database built";
}

UserRecord FaceIdentifierThread::readPerson(int index, const QString &folder)
{
    UserRecord user;
    user.id = index;
    user.guid = QUuid(folder);
    const QDir dir(m_databasePath + folder);
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        // A file "guest.name" supplies the name "guest"; its content is not read.
        if (file.completeSuffix() == QLatin1String("name")) {
            user.name = file.completeBaseName();
            continue;
        }
        const QImage image(file.filePath());
        if (image.isNull())
            continue;
        const bool added =
            m_identifier.load()->addImage(index, KXCV::grayscale(QImageToCvMat(image, true)));
        qDebug() << folder << "added" << (added ? 1 : 0);
        user.images.append(image);
    }
    return user;
}

void FaceIdentifierThread::identifyPending()
{
    cv::Mat face;
    {
        QMutexLocker lock(&m_mutex);
        if (m_noFacePending)
            return;
        // The pending flag stays set until the end, so faces submitted during the comparison are
        // dropped instead of queued.
        face = m_pendingFace;
    }
    FaceIdentifier *identifier = m_identifier;
    if (identifier && identifier->isReady()) {
        // An empty face is answered too, as invalid and without a winner signal.
        if (face.empty()) {
            emit faceIdentified(QMap<int, int>(), false);
        } else {
            const QMap<int, int> scores = identifier->compare(face);
            emit faceIdentified(scores, true);
            emit faceWinnerIdentified(FaceIdentifier::winner(scores, identifier->threshold()));
        }
    }
    QMutexLocker lock(&m_mutex);
    m_pendingFace.release();
    m_pendingPoints.clear();
    m_noFacePending = true;
}
