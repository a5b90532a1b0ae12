#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// A worker thread with a start-up step, a repeated step and a close-down step.
//
// initAndStart() marks the worker working and starts the thread; run() calls startwork()
// once, then process() again and again while the worker is working, then endwork() once
// finish() has been asked for. Between two process() calls the loop pauses for up to
// idleInterval() ms, and returns at once when wakeWork() (or finish()) was called in the
// meantime, so an idle worker sleeps instead of spinning and a woken one reacts at once.
// A worker whose every job comes with wakeWork() turns polling off: then the loop sleeps
// until it is woken, and an idle program is not woken a hundred times a second for nothing.
// A finished worker can be started again with initAndStart().
//
// Threading contract: initAndStart, startProcessing, finish, wakeWork, isWorking and the
// interval may be called from any thread; startwork, process and endwork run on the worker
// thread. finish() does not wait: callers that need the thread gone call wait(). The
// destructor finishes and waits, but a subclass whose process() uses its own members must
// finish() and wait() in its own destructor, before those members go.
// Exceptions escaping process() are caught and logged, so they cannot end the process.
class KXThread : public QThread
{
    Q_OBJECT
public:
    explicit KXThread(QObject *parent = nullptr);
    ~KXThread() override;

    // Starts the worker. A worker that is finishing (finish() called, thread still
    // running) is waited for first, so endwork() always pairs with startwork().
    void initAndStart();
    // True from initAndStart() until finish().
    bool isWorking() const;
    // Re-arms the worker before a new job: starts it when it is not working and wakes
    // the loop so that the job is taken up at once.
    void startProcessing();
    // Asks the loop to end after the current process() call.
    void finish();
    // Makes the loop call process() again without its idle pause.
    void wakeWork();

    int idleInterval() const;
    void setIdleInterval(int ms);
    // On (the default): process() every idleInterval() ms at the latest. Off: only when woken.
    bool isPolling() const;
    void setPolling(bool on);

protected:
    void run() override;
    virtual void startwork();
    virtual void process();
    virtual void endwork();

    // Waits up to ms (without end when negative) for wakeWork() or finish(). True when
    // woken (or finished), false on time-out. Clears the wake mark it consumes.
    bool waitForWork(int ms);

private:
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_working = false;
    bool m_wakePending = false;
    int m_idleInterval = 5;
    bool m_polling = true;
};
