#pragma once

#include "kxthread.h"
#include "userrecord.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QString>

#include <opencv2/core.hpp>

#include <atomic>

class FaceIdentifier;

// The identification worker: builds the classifier database from the person folders under its
// database path and answers one submitted face at a time with a score per person and a winner.
// The worker starts in the constructor and builds the database on its first pass.
//
// Threading: submitFace, reloadDatabase, clearDatabase, users, findUser, isDatabaseReady and
// identifier are called on the GUI thread (any thread is safe); startwork, process and endwork
// run on the worker thread. One mutex guards the pending face, the request flags and the user
// list; the classifier is touched only on the worker thread (a clear asked for from outside is
// carried out there). users and findUser hand out copies, which a rebuild cannot invalidate.
// databaseRebuiltStarted is emitted on the caller's thread, every other signal on the worker
// thread: connect to them with queued connections.
class FaceIdentifierThread : public KXThread
{
    Q_OBJECT
public:
    // The parent is not passed on: the worker lives until the process ends (or its owner
    // deletes it). The database folder is created when missing.
    explicit FaceIdentifierThread(const QString &databasePath, QObject *parent = nullptr);
    ~FaceIdentifierThread() override;

    // Keeps the face (sharing its pixels) for the worker; dropped while another one is pending.
    void submitFace(const cv::Mat &face, const QList<QPoint> &points);

    QString databasePath() const { return m_databasePath; }
    // Null until the worker has started.
    FaceIdentifier *identifier() const { return m_identifier; }
    bool isDatabaseReady() const;
    QList<UserRecord> users() const;
    // The person with that index; an invalid record (id -1) when there is none.
    UserRecord findUser(int id) const;

public slots:
    void reloadDatabase();
    void clearDatabase();

signals:
    void faceIdentified(QMap<int, int> faceIdProbabilities, bool valid);
    void faceWinnerIdentified(int faceId);
    void databaseRebuilt();
    void databaseRebuiltStarted();

protected:
    void startwork() override;
    void process() override;
    void endwork() override;

private:
    void rebuild();
    void identifyPending();
    UserRecord readPerson(int index, const QString &folder);

    const QString m_databasePath;
    std::atomic<FaceIdentifier *> m_identifier { nullptr };

    mutable QMutex m_mutex;
    QList<UserRecord> m_users;
    cv::Mat m_pendingFace;
    QList<QPoint> m_pendingPoints;
    bool m_noFacePending = true;
    bool m_rebuildRequested = true;
    // Counts rebuild requests, so that one made while a rebuild runs is not lost with it.
    quint64 m_rebuildSerial = 0;
    bool m_clearRequested = false;
};
