/*
 * Checks the life cycle of a worker thread and the handover of image frames to it. Two probe
 * workers override the hooks that run on the worker thread and count each call in a Counter, on
 * which the test thread waits instead of guessing at delays. CountingThread watches starting,
 * polling, waking and finishing, while FrameRecorder notes which frames were processed and can be
 * made to block or throw by pixel value. State shared between the threads is atomic or guarded by
 * a mutex. Both probes stop and join their thread in the destructor, so a failed check does not
 * leave one running.
 */
#include "imageprocessingthread2.h"
#include "kxthread.h"

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>
#include <QtTest>

#include <opencv2/core.hpp>

#include <atomic>
#include <pthread.h>
#include <stdexcept>
#include <time.h>

namespace {

// CPU time used so far by one thread, read from another.
qint64 threadCpuMicroseconds(pthread_t thread)
{
    // Each thread has its own CPU clock, which advances only while that thread runs, so time spent
    // asleep is not counted. The thread must still exist when this is called; an error gives -1.
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0)
        return -1;
    timespec time = {};
    if (clock_gettime(clock, &time) != 0)
        return -1;
    // Whole microseconds, rounded down: 1 s and 2500 ns give 1000002.
    return qint64(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

// Blocks until a counter reaches a value; the worker bumps it.
class Counter
{
public:
    void add()
    {
        QMutexLocker locker(&m_mutex);
        ++m_value;
        // Wakes every waiter, as each may wait for a different target and checks the value for
        // itself.
        m_changed.wakeAll();
    }
    int value() const
    {
        QMutexLocker locker(&m_mutex);
        return m_value;
    }
    // Returns true once the value is at or past the target, also when it was there before the
    // call, and false on timeout. Tests pass a short time when they expect false.
    bool waitFor(int target, int ms = 5000)
    {
        // One deadline covers the whole wait, so wake-ups below the target do not extend it.
        QDeadlineTimer deadline(ms);
        QMutexLocker locker(&m_mutex);
        while (m_value < target) {
            // The wait releases the mutex and takes it again before returning. After a timeout the
            // value is checked once more, since add() may have run just as the time ran out.
            if (!m_changed.wait(&m_mutex, deadline))
                return m_value >= target;
        }
        return true;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    int m_value = 0;
};

class CountingThread : public KXThread
{
public:
    ~CountingThread() override
    {
        // Must happen in this destructor: the worker calls the overrides of this class and uses
        // its counters, which are gone once the base destructor runs.
        finish();
        wait();
    }
    Counter started, processed, ended;
    std::atomic<pthread_t> handle {};

protected:
    void startwork() override
    {
        // Set before started is raised, so a test that has waited for started can rely on the
        // handle.
        handle = pthread_self();
        started.add();
    }
    void process() override { processed.add(); }
    void endwork() override { ended.add(); }
};

// Records every frame's first pixel; a frame of value 200 throws, one of value 100 blocks
// until released.
class FrameRecorder : public ImageProcessingThread2
{
public:
    ~FrameRecorder() override
    {
        // Frees a worker still blocked on a frame of value 100, for example after a failed check;
        // otherwise wait() below would never return.
        release.release(1000);
        finish();
        wait();
    }
    QList<int> values() const
    {
        QMutexLocker locker(&mutex);
        return m_values;
    }
    Counter started, jobs;
    QSemaphore release;
    std::atomic<pthread_t> handle {};
    std::atomic<QThread *> jobThread { nullptr };
    // Guarded by mutex and set only for frames with three channels, so tests must hold the lock to
    // read it.
    cv::Vec3b lastPixel;
    mutable QMutex mutex;

    using ImageProcessingThread2::clearPendingFrame;

protected:
    void startwork() override
    {
        handle = pthread_self();
        started.add();
    }
    void processJob(const cv::Mat &frame) override
    {
        jobThread = QThread::currentThread();
        // Records -1 for an empty frame, which has no pixel to read. For a colour frame this is
        // the first channel of the first pixel.
        const int value = frame.empty() ? -1 : frame.at<uchar>(0, 0);
        {
            // The lock covers only the recording. It is released before the worker may block
            // below, so values() can still be called meanwhile.
            QMutexLocker locker(&mutex);
            m_values << value;
            if (!frame.empty() && frame.channels() == 3)
                lastPixel = frame.at<cv::Vec3b>(0, 0);
        }
        // Raised before blocking or throwing. A test that sees the count knows the frame has been
        // taken and recorded, not that the job has ended.
        jobs.add();
        if (value == 100)
            release.acquire();
        if (value == 200)
            throw std::runtime_error("bad frame");
    }

private:
    QList<int> m_values;
};

// One channel with every pixel equal, so the value passed in is the one FrameRecorder records. Use
// 0 to 255; OpenCV saturates anything beyond.
cv::Mat grey(int value)
{
    return cv::Mat(4, 4, CV_8UC1, cv::Scalar(value));
}

} // namespace

class TestKXThread final : public QObject
{
    Q_OBJECT

private slots:
    void lifecycle();
    void restartWithoutWaiting();
    void startProcessingStartsAFinishedWorker();
    void idleWorkersDoNotSpin();
    void workerWithoutPollingSleepsUntilWoken();
    void framesRunOnTheWorker();
    void latestFrameWins();
    void pendingFrameCanBeCleared();
    void framesAfterRestart();
    void exceptionDoesNotStopTheWorker();
};

void TestKXThread::lifecycle()
{
    CountingThread worker;
    QVERIFY(!worker.isWorking());
    worker.initAndStart();
    // True as soon as the call returns, without waiting for startwork() to run.
    QVERIFY(worker.isWorking());
    QVERIFY(worker.started.waitFor(1));
    // Nothing else calls the worker, yet process() keeps coming.
    QVERIFY(worker.processed.waitFor(20));
    QCOMPARE(worker.objectName(), QStringLiteral("KXThread"));

    worker.initAndStart(); // already working: no second start
    worker.finish();
    // Turns false at once, before the thread has ended; wait() is what confirms the end.
    QVERIFY(!worker.isWorking());
    QVERIFY(worker.wait(5000));
    QCOMPARE(worker.started.value(), 1);
    QCOMPARE(worker.ended.value(), 1);

    // Read after the thread has ended, so the count is stable and five more calls can only come
    // from the second run.
    const int processed = worker.processed.value();
    worker.initAndStart();
    QVERIFY(worker.started.waitFor(2));
    QVERIFY(worker.processed.waitFor(processed + 5));
    worker.finish();
    QVERIFY(worker.wait(5000));
    QCOMPARE(worker.ended.value(), 2);
}

void TestKXThread::restartWithoutWaiting()
{
    CountingThread worker;
    for (int round = 1; round <= 20; ++round) {
        // finish() may come before the thread has got going, and the next start before it has
        // ended. The last start must still leave a running worker.
        worker.initAndStart();
        worker.finish();
    }
    worker.initAndStart();
    QVERIFY(worker.isWorking());
    // The target is relative because the number of calls made in the earlier rounds depends on
    // timing.
    QVERIFY(worker.processed.waitFor(worker.processed.value() + 3));
    QVERIFY(worker.isRunning());
    worker.finish();
    QVERIFY(worker.wait(5000));
    // Every startwork is paired with an endwork.
    QCOMPARE(worker.ended.value(), worker.started.value());
}

void TestKXThread::startProcessingStartsAFinishedWorker()
{
    CountingThread worker;
    // Works on a worker that was never started and, further down, on one that has finished.
    worker.startProcessing();
    QVERIFY(worker.isWorking());
    QVERIFY(worker.started.waitFor(1));
    worker.finish();
    QVERIFY(worker.wait(5000));
    worker.startProcessing();
    QVERIFY(worker.started.waitFor(2));
    QVERIFY(worker.isWorking());
}

void TestKXThread::workerWithoutPollingSleepsUntilWoken()
{
    CountingThread worker;
    worker.setPolling(false);
    QVERIFY(!worker.isPolling());
    worker.initAndStart();
    // Even without polling, process() is called once after the start; the checks below count from
    // there.
    QVERIFY(worker.processed.waitFor(1));
    // A polling worker would be called about 60 times in this while.
    QTest::qSleep(300);
    QCOMPARE(worker.processed.value(), 1);
    // Each wake is followed by a wait for its call, so the result does not depend on whether two
    // quick wakes would merge.
    worker.wakeWork();
    QVERIFY(worker.processed.waitFor(2));
    worker.wakeWork();
    QVERIFY(worker.processed.waitFor(3));
    // Turning polling on again reaches a loop already asleep.
    worker.setPolling(true);
    // Goes from 3 to 10 with no further wakeWork(), so the calls can only come from polling.
    QVERIFY(worker.processed.waitFor(10));
    worker.finish();
    QVERIFY(worker.wait(5000));
    QCOMPARE(worker.ended.value(), 1);

    // A frame worker needs no polling: a frame handed over still runs at once.
    FrameRecorder frames;
    QVERIFY(!frames.isPolling());
    frames.initAndStart();
    QVERIFY(frames.started.waitFor(1));
    frames.processFrame(grey(7));
    QVERIFY(frames.jobs.waitFor(1));
    QCOMPARE(frames.values(), QList<int> { 7 });
}

void TestKXThread::idleWorkersDoNotSpin()
{
    CountingThread loop;
    FrameRecorder frames;
    frames.setIdleInterval(10);
    loop.initAndStart();
    frames.initAndStart();
    QVERIFY(loop.started.waitFor(1));
    QVERIFY(frames.started.waitFor(1));

    // The handles are valid only because both started counters were awaited above.
    const qint64 loopStart = threadCpuMicroseconds(loop.handle);
    const qint64 framesStart = threadCpuMicroseconds(frames.handle);
    const int processedStart = loop.processed.value();
    QTest::qSleep(1000);
    const qint64 loopUsed = threadCpuMicroseconds(loop.handle) - loopStart;
    const qint64 framesUsed = threadCpuMicroseconds(frames.handle) - framesStart;
    // The limits below, 50 to 1000 calls in about one second, mean an average gap between 20 ms
    // and 1 ms.
    const int calls = loop.processed.value() - processedStart;

    QVERIFY(loopStart >= 0 && framesStart >= 0);
    // A spinning loop would use close to the whole second.
    QVERIFY2(loopUsed < 150000, qPrintable(QString::number(loopUsed)));
    // The limit is 150 ms of CPU time in about one second, roughly 15 percent of a core, which
    // leaves room for slow machines.
    QVERIFY2(framesUsed < 150000, qPrintable(QString::number(framesUsed)));
    // ...while a polling worker still gets called every few milliseconds.
    QVERIFY2(calls >= 50 && calls <= 1000, qPrintable(QString::number(calls)));
}

void TestKXThread::framesRunOnTheWorker()
{
    FrameRecorder worker;
    worker.initAndStart();
    cv::Mat frame = grey(7);
    worker.processFrame(frame);
    frame.setTo(9); // the worker holds its own copy
    QVERIFY(worker.jobs.waitFor(1));
    // A QThread object belongs to the thread that created it, so this compares the thread actually
    // running the job.
    QCOMPARE(worker.jobThread.load(), static_cast<QThread *>(&worker));

    worker.processFrame(cv::Mat()); // an empty frame is a submission too
    QVERIFY(worker.jobs.waitFor(2));

    QImage image(3, 2, QImage::Format_ARGB32);
    // Red 255, green 20, blue 10. Blue comes first in BGR order, so the recorded value is 10.
    image.fill(QColor(255, 20, 10));
    worker.processFrame(image);
    QVERIFY(worker.jobs.waitFor(3));
    QCOMPARE(worker.values(), (QList<int> { 7, -1, 10 }));
    QMutexLocker locker(&worker.mutex);
    QCOMPARE(worker.lastPixel, cv::Vec3b(10, 20, 255)); // BGR
}

void TestKXThread::latestFrameWins()
{
    FrameRecorder worker;
    QList<quint64> taken;
    QMutex takenMutex;
    // The direct connection runs the lambda on the worker thread, hence the mutex around the list.
    // A queued call would need an event loop, which does not run during this test.
    QObject::connect(
        &worker, &ImageProcessingThread2::frameTaken, &worker,
        [&](quint64 number) {
            QMutexLocker locker(&takenMutex);
            taken << number;
        },
        Qt::DirectConnection);
    worker.initAndStart();
    QCOMPARE(worker.processFrame(grey(100)), quint64(1)); // blocks the worker until released
    // The worker must have taken frame 100 before more are sent, or that frame could itself be
    // replaced.
    QVERIFY(worker.jobs.waitFor(1));
    // Values 1 to 5 get the numbers 2 to 6, each replacing the one before, so only value 5 with
    // number 6 is left waiting.
    for (int value = 1; value <= 5; ++value)
        QCOMPARE(worker.processFrame(grey(value)), quint64(value + 1));
    QVERIFY(worker.hasPendingFrame());
    worker.release.release();
    QVERIFY(worker.jobs.waitFor(2));
    // The short wait is meant to time out: a third job would mean a replaced frame had been run.
    QVERIFY(!worker.jobs.waitFor(3, 100));
    QCOMPARE(worker.values(), (QList<int> { 100, 5 }));
    QVERIFY(!worker.hasPendingFrame());
    // The replaced submissions were never taken: the last one ran under its own number.
    QMutexLocker locker(&takenMutex);
    QCOMPARE(taken, (QList<quint64> { 1, 6 }));
}

void TestKXThread::pendingFrameCanBeCleared()
{
    FrameRecorder worker;
    worker.initAndStart();
    worker.processFrame(grey(100));
    QVERIFY(worker.jobs.waitFor(1));
    worker.processFrame(grey(3));
    // The worker is still held by frame 100, so frame 3 is certain to be waiting when it is
    // cleared.
    worker.clearPendingFrame();
    QVERIFY(!worker.hasPendingFrame());
    worker.release.release();
    QVERIFY(!worker.jobs.waitFor(2, 100));
    worker.processFrame(grey(4));
    // The second job is frame 4; the values below confirm that frame 3 did not run late.
    QVERIFY(worker.jobs.waitFor(2));
    QCOMPARE(worker.values(), (QList<int> { 100, 4 }));
}

void TestKXThread::framesAfterRestart()
{
    FrameRecorder worker;
    worker.initAndStart();
    worker.processFrame(grey(1));
    QVERIFY(worker.jobs.waitFor(1));
    worker.finish();
    QVERIFY(worker.wait(5000));

    worker.processFrame(grey(2)); // kept until the worker runs again
    // Handing over a frame does not restart a finished worker; it runs after initAndStart().
    QVERIFY(!worker.jobs.waitFor(2, 100));
    worker.initAndStart();
    QVERIFY(worker.jobs.waitFor(2));
    worker.processFrame(grey(3));
    QVERIFY(worker.jobs.waitFor(3));
    QCOMPARE(worker.values(), (QList<int> { 1, 2, 3 }));
}

void TestKXThread::exceptionDoesNotStopTheWorker()
{
    FrameRecorder worker;
    worker.initAndStart();
    // Must be registered before the frame is sent. The text has to match exactly, and the test
    // also fails if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, "KXThread: exception in process bad frame");
    worker.processFrame(grey(200));
    QVERIFY(worker.jobs.waitFor(1));
    worker.processFrame(grey(8));
    // The first count was raised before the throw, so only this second job proves that the loop
    // went on after the exception.
    QVERIFY(worker.jobs.waitFor(2));
    QVERIFY(worker.isWorking());
}

QTEST_GUILESS_MAIN(TestKXThread)
#include "tst_kxthread.moc"
