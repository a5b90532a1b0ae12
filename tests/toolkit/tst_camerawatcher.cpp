/*
 * Checks the camera registry in two steps: its bookkeeping on one thread, then reads from six
 * threads while cameras come and go. Both tests use the one object that CameraWatcher::Instance()
 * returns, so whatever one leaves behind the next one sees. registry() needs a count of 0 at its
 * start and ends with 0; concurrentReads() expects just its own camera at the end and then takes
 * it out.
 */
#include "camerawatcher.h"
#include "ipcamera.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

class TestCameraWatcher final : public QObject
{
    Q_OBJECT

private slots:
    void registry();
    void concurrentReads();
};

void TestCameraWatcher::registry()
{
    CameraWatcher *watcher = CameraWatcher::Instance();
    QCOMPARE(watcher, CameraWatcher::Instance());
    QCOMPARE(watcher->count(), 0);
    QCOMPARE(watcher->getByIndex(0), nullptr);
    QCOMPARE(watcher->getCameraNameByIndex(-1), QString());
    QVERIFY(!watcher->describe(0).valid);

    {
        // window owns the camera, so the end of this block deletes it without a removeCamera()
        // call.
        QObject window;
        auto *camera = new IPCamera("IP Camera", &window);
        camera->setSizes({ QSize(640, 480), QSize(1280, 720) });
        watcher->addCamera(camera);
        // Adding the same camera again, or null, changes nothing: three calls, count 1.
        watcher->addCamera(camera);
        watcher->addCamera(nullptr);
        QCOMPARE(watcher->count(), 1);
        QCOMPARE(watcher->getByIndex(0), camera);
        QCOMPARE(watcher->getCameraNameByIndex(0), QString("IP Camera"));
        const CameraDescription description = watcher->describe(0);
        QVERIFY(description.valid);
        QCOMPARE(description.moniker, QString("IP Camera"));
        QCOMPARE(description.frameSizes, (QList<QSize> { QSize(640, 480), QSize(1280, 720) }));
        QCOMPARE(watcher->getByIndex(1), nullptr);
    }
    // A camera that goes with its owner leaves the registry.
    QCOMPARE(watcher->count(), 0);
    QVERIFY(!watcher->describe(0).valid);
}

// Connection threads read the registry while the GUI thread adds and destroys cameras.
void TestCameraWatcher::concurrentReads()
{
    CameraWatcher *watcher = CameraWatcher::Instance();
    // Added first and kept throughout, so index 0 must read "steady" whatever is added behind it.
    IPCamera steady("steady");
    watcher->addCamera(&steady);

    QAtomicInt stop(0);
    // Failures are counted because a QCOMPARE inside the lambda would only return from the lambda.
    QAtomicInt failures(0);
    QAtomicInt reads(0);
    std::vector<std::unique_ptr<QThread>> readers;
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back(QThread::create([&] {
            while (!stop.loadAcquire()) {
                const int count = watcher->count();
                // The loop runs one past the count, and the count may be stale by then. An invalid
                // description is therefore a legal answer, but a valid one must be complete.
                for (int index = 0; index <= count; ++index) {
                    const CameraDescription description = watcher->describe(index);
                    if (description.valid &&
                        (description.moniker.isEmpty() || description.frameSizes.size() != 3))
                        failures.ref();
                    watcher->getCameraNameByIndex(index);
                }
                if (watcher->getCameraNameByIndex(0) != QLatin1String("steady"))
                    failures.ref();
                reads.ref();
            }
        }));
        readers.back()->setObjectName(QString("reader %1").arg(i));
        readers.back()->start();
    }

    for (int round = 0; round < 300; ++round) {
        std::vector<std::unique_ptr<IPCamera>> cameras;
        for (int i = 0; i < 5; ++i) {
            cameras.emplace_back(new IPCamera(QString("camera %1").arg(i)));
            watcher->addCamera(cameras.back().get());
        }
        // Odd rounds take one camera out by hand before it is destroyed; the others leave through
        // destruction alone.
        if (round % 2)
            watcher->removeCamera(cameras.front().get());
        QThread::yieldCurrentThread();
    }
    QTRY_VERIFY(reads.loadAcquire() > 100);
    stop.storeRelease(1);
    for (auto &reader : readers)
        QVERIFY(reader->wait(10000));

    QCOMPARE(failures.loadAcquire(), 0);
    QCOMPARE(watcher->count(), 1);
    watcher->removeCamera(&steady);
}

QTEST_GUILESS_MAIN(TestCameraWatcher)
#include "tst_camerawatcher.moc"
