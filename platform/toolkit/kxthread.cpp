/*
 * Runs a worker loop: run() calls startwork(), then process() and a wait in turn until finish()
 * clears m_working, and last endwork(). m_mutex guards the flags shared with other threads, and
 * m_wakePending remembers a wake that arrives while process() is busy.
 */
#include "kxthread.h"

#include <QDebug>
#include <QMutexLocker>

#include <exception>

KXThread::KXThread(QObject *parent) : QThread(parent) { }

KXThread::~KXThread()
{
    // A subclass's members and overrides are already gone here, so this comes too late for a loop
    // that still uses them.
    finish();
    wait();
}

void KXThread::initAndStart()
{
    if (QThread::currentThread() == this) {
        // Called from the worker's own loop: it simply keeps going.
        QMutexLocker locker(&m_mutex);
        m_working = true;
        return;
    }
    if (isRunning()) {
        {
            QMutexLocker locker(&m_mutex);
            if (m_working)
                return;
        }
        // finish() was called but run() has not returned yet; start() does nothing on a running
        // thread, so the old run must end first.
        wait();
    }
    if (objectName().isEmpty())
        setObjectName(QString::fromLatin1(metaObject()->className()));
    {
        QMutexLocker locker(&m_mutex);
        m_working = true;
        // The first process() needs no wake, so a leftover one is dropped.
        m_wakePending = false;
    }
    start();
}

bool KXThread::isWorking() const
{
    QMutexLocker locker(&m_mutex);
    return m_working;
}

void KXThread::startProcessing()
{
    if (!isWorking())
        initAndStart();
    wakeWork();
}

void KXThread::finish()
{
    QMutexLocker locker(&m_mutex);
    m_working = false;
    m_wake.wakeAll();
}

void KXThread::wakeWork()
{
    QMutexLocker locker(&m_mutex);
    m_wakePending = true;
    m_wake.wakeAll();
}

int KXThread::idleInterval() const
{
    QMutexLocker locker(&m_mutex);
    return m_idleInterval;
}

void KXThread::setIdleInterval(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_idleInterval = qMax(1, ms);
}

bool KXThread::isPolling() const
{
    QMutexLocker locker(&m_mutex);
    return m_polling;
}

void KXThread::setPolling(bool on)
{
    QMutexLocker locker(&m_mutex);
    m_polling = on;
    // A loop asleep on the old setting picks up the new one.
    m_wake.wakeAll();
}

namespace {

template<typename Step>
void guarded(const char *what, Step step)
{
    // An exception leaving run() would end the program; logged here, it costs one step and the
    // loop goes on.
    try {
        step();
    } catch (const std::exception &e) {
        qWarning() << "KXThread: exception in" << what << e.what();
    } catch (...) {
        qWarning() << "KXThread: unknown exception in" << what;
    }
}

} // namespace

void KXThread::run()
{
    guarded("startwork", [this] { startwork(); });
    while (isWorking()) {
        guarded("process", [this] { process(); });
        // Without polling, -1 sleeps until wakeWork(), finish() or setPolling(). The result is
        // ignored, so a timeout runs process() too.
        waitForWork(isPolling() ? idleInterval() : -1);
    }
    guarded("endwork", [this] { endwork(); });
}

void KXThread::startwork() { }

void KXThread::process() { }

void KXThread::endwork() { }

bool KXThread::waitForWork(int ms)
{
    QMutexLocker locker(&m_mutex);
    // Checked under the lock that wakeWork() and finish() take, so neither can slip in between the
    // check and the sleep.
    if (!m_wakePending && m_working)
        m_wake.wait(&m_mutex, ms < 0 ? ULONG_MAX : ulong(ms));
    const bool woken = m_wakePending || !m_working;
    // Several wakes during one process() merge into a single further round.
    m_wakePending = false;
    return woken;
}
