/*
 * Checks that the identification thread builds its person database from folders, answers submitted
 * faces, and stays silent when its model files are missing. Tests lay out a temporary folder,
 * construct a FaceIdentifierThread on it, wait in waitBuilt(), submit faces and read the answers
 * from a Recorder. The answers are queued to the test thread, so they arrive only while its event
 * loop runs, as it does in QTRY_ checks and qWait(). Model files are looked up relative to the
 * current folder, which is therefore shared state that a test must put back after changing it.
 */
#include "faceidentifier.h"
#include "faceidentifierthread.h"
#include "faceprocessor.h"
#include "identificationsettings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>

using Scores = QMap<int, int>;

namespace {

// Receives the worker's signals on the test thread, as the GUI does (queued).
class Recorder : public QObject
{
public:
    explicit Recorder(FaceIdentifierThread *thread)
    {
        // Queued delivery runs the lambda on the thread the recorder lives in, so the lists and
        // counters need no lock.
        connect(
            thread, &FaceIdentifierThread::faceIdentified, this,
            [this](QMap<int, int> scores, bool valid) {
                identified.append(scores);
                valids.append(valid);
            },
            Qt::QueuedConnection);
        connect(
            thread, &FaceIdentifierThread::faceWinnerIdentified, this,
            [this](int winner) { winners.append(winner); }, Qt::QueuedConnection);
        connect(
            thread, &FaceIdentifierThread::databaseRebuilt, this, [this] { ++rebuilt; },
            Qt::QueuedConnection);
        connect(
            thread, &FaceIdentifierThread::databaseRebuiltStarted, this, [this] { ++started; },
            Qt::QueuedConnection);
    }
    // Entry i here and entry i of valids come from the same signal. winners has no such pairing,
    // since an answer for an empty face adds no winner.
    QList<QMap<int, int>> identified;
    QList<bool> valids;
    QList<int> winners;
    int rebuilt = 0;
    int started = 0;
};

bool copyFile(const QString &from, const QString &to)
{
    return QFile::copy(from, to);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestFaceIdentifier : public QObject
{
    Q_OBJECT

private:
    // The aligned face the face processor gives for a fixture photo; empty when it finds none.
    cv::Mat aligned(const QString &relative)
    {
        const cv::Mat photo = cv::imread(testsupport::fixture(relative).toStdString());
        // The aligned face belongs to the processor's latest detection, so detection must succeed
        // first, and nothing else may use m_processor between the two calls.
        if (photo.empty() || !m_processor.detectSingle(photo).success)
            return cv::Mat();
        return m_processor.getLastAlignedFace();
    }
    // One person folder per entry, named by a new identifier, holding the aligned faces of the
    // photos as the database screen stores them. Returns the folder names in creation order.
    QStringList makeDatabase(const QString &root, const QList<QStringList> &persons)
    {
        QStringList folders;
        for (const QStringList &photos : persons) {
            const QString folder = QUuid::createUuid().toString();
            QDir(root).mkpath(folder);
            int n = 0;
            for (const QString &photo : photos) {
                const cv::Mat face = aligned(photo);
                // One photo without a face gives up the whole database. Callers compare the number
                // of folders, so this shows as a size of 0 and not as a person with fewer images.
                if (face.empty())
                    return {};
                // The first arg() call fills the two paths together and leaves %3 for the number,
                // which is padded to two digits: 01.jpg, 02.jpg.
                const QString file = QStringLiteral("%1/%2/%3.jpg")
                                         .arg(root, folder)
                                         .arg(++n, 2, 10, QLatin1Char('0'));
                cv::imwrite(file.toStdString(), face);
            }
            folders.append(folder);
        }
        return folders;
    }
    // The database index of a folder: its place among the folders sorted without regard to case.
    static int indexOf(const QStringList &folders, const QString &folder)
    {
        // Folder names are random identifiers, so creation order says nothing about the index. The
        // sorted copy gives the number the database will assign.
        QStringList sorted = folders;
        std::sort(sorted.begin(), sorted.end(), [](const QString &x, const QString &y) {
            return x.compare(y, Qt::CaseInsensitive) < 0;
        });
        return sorted.indexOf(folder);
    }
    static bool waitBuilt(FaceIdentifierThread &thread)
    {
        QDeadlineTimer deadline(20000);
        // The wait polls and does not rely on a signal, as the build may end before anyone has
        // connected. qWait() also runs the event loop, so queued signals are delivered meanwhile.
        while (!thread.isDatabaseReady() && !deadline.hasExpired())
            QTest::qWait(10);
        // The state is read once more, so a build that ends just at the deadline still counts.
        return thread.isDatabaseReady();
    }

    FaceProcessor m_processor;

private slots:
    void initTestCase()
    {
        // The program runs in its own folder, where the model files are copied.
        QVERIFY(QDir::setCurrent(QStringLiteral(SORVEX_BIN_DIR)));
        QVERIFY(QFile::exists(QStringLiteral("model/e.p")));
    }

    void winner_data()
    {
        QTest::addColumn<Scores>("scores");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("winner");
        const QMap<int, int> tie { { 0, 85 }, { 1, 85 }, { 2, 40 } };
        // A score must be above the threshold, not equal to it. With 85, 85 and 40, threshold 80
        // gives key 0 by the tie rule, while 85 and 90 give -1 for no winner.
        QTest::newRow("tie goes to the smaller key") << tie << 80 << 0;
        QTest::newRow("nothing above the threshold") << tie << 90 << -1;
        QTest::newRow("equal to the threshold is not above") << tie << 85 << -1;
        QTest::newRow("largest wins")
            << QMap<int, int> { { 4, 72 }, { 7, 95 }, { 9, 81 } } << 70 << 7;
        // A score of 0 or less cannot win even when the threshold lies below it, here at -10.
        QTest::newRow("zero never wins") << QMap<int, int> { { 0, 0 }, { 1, -3 } } << -10 << -1;
        QTest::newRow("empty") << QMap<int, int>() << 70 << -1;
    }
    void winner()
    {
        QFETCH(Scores, scores);
        QFETCH(int, threshold);
        QFETCH(int, winner);
        // QFETCH declares a local named like this slot, so the call has to name its class.
        QCOMPARE(FaceIdentifier::winner(scores, threshold), winner);
    }

    // Folder order without regard to case, names from ".name" files, identifiers from folder
    // names, files that are no image skipped; the first build needs no reload.
    void databaseReading()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Database");
        const QUuid guid = QUuid::createUuid();
        const QString face = testsupport::fixture(QStringLiteral("people/a/01.jpg"));
        for (const QString &folder : { QStringLiteral("b person"), QStringLiteral("A person"),
                                       QStringLiteral("c person"), guid.toString() })
            QVERIFY(QDir().mkpath(root + QLatin1Char('/') + folder));
        QVERIFY(copyFile(face, root + QStringLiteral("/A person/01.jpg")));
        QVERIFY(copyFile(face, root + QStringLiteral("/A person/02.jpg")));
        QVERIFY(writeFile(root + QStringLiteral("/A person/Anna.name"), QByteArray()));
        QVERIFY(writeFile(root + QStringLiteral("/A person/notes.txt"), "not a face"));
        // The file has an image suffix and the first bytes of a JPEG but cannot be decoded. It
        // must be left out, which leaves this person one image.
        QVERIFY(writeFile(root + QStringLiteral("/b person/03.jpg"), "\xff\xd8 broken"));
        QVERIFY(copyFile(face, root + QStringLiteral("/b person/04.jpg")));
        QVERIFY(writeFile(root + QStringLiteral("/b person/J. Smith.name"), QByteArray()));
        QVERIFY(copyFile(face, root + QLatin1Char('/') + guid.toString() + "/01.jpg"));
        QVERIFY(writeFile(root + QLatin1Char('/') + guid.toString() + "/Bob.name", QByteArray()));
        // A link to a person folder is not a person.
        QVERIFY(QFile::link(root + QStringLiteral("/c person"), root + QStringLiteral("/d link")));

        FaceIdentifierThread thread(root);
        Recorder recorder(&thread);
        QCOMPARE(thread.databasePath(), root + QLatin1Char('/'));
        QVERIFY(waitBuilt(thread));
        QTRY_COMPARE(recorder.rebuilt, 1);
        QCOMPARE(recorder.started, 0);

        const QList<UserRecord> users = thread.users();
        QCOMPARE(users.size(), 4);
        // The order is "A person", "b person", "c person" and then the identifier, whose opening
        // brace sorts after the letters. Person 1 is expected to have no name although its folder
        // holds a .name file, one with a dot and a space before the suffix.
        const QStringList names { "Anna", "", "", "Bob" };
        // The text file and the broken image are not counted. "c person" has no image at all and
        // is still a user, so an empty folder takes up an index.
        const QList<int> images { 2, 1, 0, 1 };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(users[i].id, i);
            QCOMPARE(users[i].name, names[i]);
            QCOMPARE(users[i].images.size(), images[i]);
        }
        // A folder name that is no identifier gives a null guid, and the person is still listed.
        QVERIFY(users[0].guid.isNull());
        QCOMPARE(users[3].guid, guid);
        QCOMPARE(thread.findUser(3).name, QStringLiteral("Bob"));
        QVERIFY(!thread.findUser(4).isValid());

        // A reload announces itself on the caller's thread and ends with a new build.
        QSignalSpy started(&thread, &FaceIdentifierThread::databaseRebuiltStarted);
        thread.reloadDatabase();
        // The spy is called directly when the signal is emitted, so a count of 1 without running
        // the event loop shows that it was emitted inside reloadDatabase(). The recorder's own
        // counter would still lag behind.
        QCOMPARE(started.count(), 1);
        QTRY_COMPARE(recorder.rebuilt, 2);
        QCOMPARE(thread.users().size(), 4);
        // Records handed out before stay whole.
        QCOMPARE(users[0].images.size(), 2);
    }

    void emptyFaceAndDroppedFace()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Database");
        // Enough faces that a rebuild takes a while, so faces can be handed in during one.
        for (int p = 0; p < 3; ++p) {
            const QString folder = root + QStringLiteral("/p%1").arg(p);
            QVERIFY(QDir().mkpath(folder));
            for (int i = 1; i <= 40; ++i)
                QVERIFY(copyFile(
                    testsupport::fixture(QStringLiteral("people/b/0%1.jpg").arg(i % 4 + 1)),
                    folder + QStringLiteral("/%1.jpg").arg(i)));
        }
        FaceIdentifierThread thread(root);
        Recorder recorder(&thread);
        QVERIFY(waitBuilt(thread));

        thread.submitFace(cv::Mat(), {});
        QTRY_COMPARE(recorder.identified.size(), 1);
        QVERIFY(recorder.identified[0].isEmpty());
        // An empty face is answered, with no scores and valid set to false. The winner counts
        // below show that no winner signal goes with it.
        QCOMPARE(recorder.valids[0], false);

        const cv::Mat face = cv::imread(testsupport::fixture("people/b/01.jpg").toStdString());
        thread.reloadDatabase();
        thread.submitFace(face, {});
        // Both faces are handed in while the rebuild is running. Only one answer may follow, so
        // faces do not queue up behind a busy worker.
        thread.submitFace(face, {});
        QTRY_COMPARE_WITH_TIMEOUT(recorder.rebuilt, 2, 20000);
        QTRY_COMPARE(recorder.identified.size(), 2);
        QCOMPARE(recorder.valids[1], true);
        // Scores for all three persons show that the face was compared with the finished database
        // and not with a half-built one.
        QCOMPARE(recorder.identified[1].keys(), (QList<int> { 0, 1, 2 }));
        QTRY_COMPARE(recorder.winners.size(), 1);
        // A second answer would arrive late, so its absence can be shown only by waiting and
        // counting again.
        QTest::qWait(200);
        QCOMPARE(recorder.identified.size(), 2);
        QCOMPARE(recorder.winners.size(), 1);

        // After a clear the database is empty: a face gets an empty, valid answer.
        thread.clearDatabase();
        QVERIFY(thread.users().isEmpty());
        thread.submitFace(face, {});
        QTRY_COMPARE(recorder.identified.size(), 3);
        QVERIFY(recorder.identified[2].isEmpty());
        QTRY_COMPARE(recorder.winners.size(), 2);
        // With nobody to compare with, the winner signal is still sent and carries -1. This
        // differs from the empty face, which gets none.
        QCOMPARE(recorder.winners[1], -1);
    }

    // A reload asked for while a rebuild runs is not lost when that rebuild ends.
    void reloadDuringRebuild()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/Database");
        const QString folder = root + QStringLiteral("/p0");
        QVERIFY(QDir().mkpath(folder));
        // The many images keep the rebuild going long enough for the second request to fall inside
        // it.
        for (int i = 1; i <= 150; ++i)
            QVERIFY(
                copyFile(testsupport::fixture(QStringLiteral("people/c/0%1.jpg").arg(i % 4 + 1)),
                         folder + QStringLiteral("/%1.jpg").arg(i)));
        FaceIdentifierThread thread(root);
        QVERIFY(waitBuilt(thread));
        QCOMPARE(thread.users().size(), 1);

        thread.reloadDatabase();
        // The user list going empty is the sign that the rebuild has begun. Asking again earlier
        // might fall before it and test nothing.
        QTRY_VERIFY_WITH_TIMEOUT(thread.users().isEmpty(), 5000);
        QVERIFY(QDir().mkpath(root + QStringLiteral("/p1")));
        thread.reloadDatabase();
        // The second folder has no image but counts as a person, so two users can appear only once
        // a build has seen the new folder. If the second request were dropped, the count would
        // stay at 1.
        QTRY_COMPARE_WITH_TIMEOUT(thread.users().size(), 2, 20000);
        QVERIFY(waitBuilt(thread));
    }

    // Without "model/e.p" in the working folder nothing is ever built or answered.
    void withoutModelNothingHappens()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // The inner scope destroys the thread while the temporary folder is still current, so
            // it does not outlive the setting it was started in.
            FaceIdentifierThread thread(dir.path() + QStringLiteral("/Database"));
            Recorder recorder(&thread);
            // Constructing the thread creates the database folder, even with identification off.
            QVERIFY(QDir(dir.path() + QStringLiteral("/Database")).exists());
            // The image is not empty, so a working identifier would have to answer it. The silence
            // checked below therefore comes from the missing model.
            thread.submitFace(cv::Mat(200, 200, CV_8UC3, cv::Scalar(1, 2, 3)), {});
            QTest::qWait(300);
            QVERIFY(!thread.isDatabaseReady());
            QVERIFY(thread.identifier() && !thread.identifier()->isReady());
            QCOMPARE(recorder.rebuilt, 0);
            QVERIFY(recorder.identified.isEmpty());
            QVERIFY(recorder.winners.isEmpty());
        }
        QVERIFY(QDir::setCurrent(before));
    }

    // With "model/e.p" but without the network's weights identification is off just the same,
    // and the classifier says why in one debug line.
    void withoutNetworkNothingHappens()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("model"));
        // The source path is relative, so the copying has to come before the current folder
        // changes.
        for (const char *name : { "e.p", "e.n", "e.pm" })
            QVERIFY(QFile::copy(QStringLiteral("model/") + name, dir.filePath("model/") + name));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // Each expected message is announced before the thread is constructed. Qt Test fails
            // the test if one of them does not appear, so these lines check the output as well as
            // hiding it.
            QTest::ignoreMessage(QtDebugMsg, "Creating classifier");
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^CaffeFaceClassifier: no face recognition "
                                                    "network, identification off"));
            FaceIdentifierThread thread(dir.path() + QStringLiteral("/Database"));
            Recorder recorder(&thread);
            thread.submitFace(cv::Mat(200, 200, CV_8UC3, cv::Scalar(1, 2, 3)), {});
            QTest::qWait(300);
            QVERIFY(!thread.isDatabaseReady());
            QVERIFY(thread.identifier() && !thread.identifier()->isReady());
            QCOMPARE(recorder.rebuilt, 0);
            QVERIFY(recorder.identified.isEmpty());
        }
        QVERIFY(QDir::setCurrent(before));
    }

    // The network describes every face of a rebuild on the worker thread, never on the GUI
    // thread that asked for it (the debug line after each face is written where it was added).
    void rebuildStaysOnTheWorker()
    {
        QTemporaryDir dir;
        QCOMPARE(makeDatabase(dir.path(),
                              { { "people/a/01.jpg", "people/a/02.jpg" }, { "people/b/01.jpg" } })
                     .size(),
                 2);
        // A message handler is a plain function pointer, so its lambda can capture nothing and has
        // to reach the mutex and the list as statics. Being static they outlive the call, hence
        // the clear().
        static QMutex mutex;
        static QList<QThread *> addedOn;
        addedOn.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) {
                if (message.contains(" added ")) {
                    QMutexLocker lock(&mutex);
                    // The handler runs on the thread that writes the message, so the current
                    // thread here is the one that added the face.
                    addedOn.append(QThread::currentThread());
                }
            });
        QThread *builtOn = nullptr;
        {
            FaceIdentifierThread thread(dir.path());
            connect(
                &thread, &FaceIdentifierThread::databaseRebuilt, this,
                [&] { builtOn = QThread::currentThread(); }, Qt::DirectConnection);
            const bool built = waitBuilt(thread);
            // The old handler goes back before the first check, because a failing check leaves the
            // method at once.
            qInstallMessageHandler(previous);
            QVERIFY(built);
            QCOMPARE(builtOn, static_cast<QThread *>(&thread));
            QMutexLocker lock(&mutex);
            // There is one message for each stored face: two for the first person and one for the
            // second.
            QCOMPARE(addedOn.size(), 3);
            for (QThread *on : addedOn)
                QCOMPARE(on, static_cast<QThread *>(&thread));
        }
        qInstallMessageHandler(previous);
    }

    // The fixture persons through the face processor's aligned faces, as the system runs.
    void identification()
    {
        QVERIFY(QFile::exists(testsupport::fixture(QStringLiteral("people/a/01.jpg"))));
        QVERIFY2(!aligned(QStringLiteral("people/a/01.jpg")).empty(), "no face found");
        const QStringList a { "people/a/01.jpg", "people/a/02.jpg", "people/a/04.jpg" };
        const QStringList b { "people/b/01.jpg", "people/b/02.jpg", "people/b/04.jpg" };
        const QStringList c { "people/c/01.jpg", "people/c/02.jpg", "people/c/04.jpg" };
        // None of these photos is in the databases. The order follows a, b, c, so an entry's
        // position is also the position of the right person in abc.
        const QStringList heldOut { "faces/a_neutral.jpg", "people/b/03.jpg", "people/c/03.jpg" };

        QTemporaryDir dirAbc, dirAb;
        const QStringList abc = makeDatabase(dirAbc.path(), { a, b, c });
        const QStringList ab = makeDatabase(dirAb.path(), { a, b });
        QCOMPARE(abc.size(), 3);
        QCOMPARE(ab.size(), 2);

        FaceIdentifierThread threadAbc(dirAbc.path());
        // The second database lacks person c, which makes the held-out photo of c a stranger
        // there.
        FaceIdentifierThread threadAb(dirAb.path());
        Recorder recorderAbc(&threadAbc), recorderAb(&threadAb);
        QVERIFY(waitBuilt(threadAbc));
        QVERIFY(waitBuilt(threadAb));

        for (int threshold : { 80, 70 }) {
            // The threshold changes on a running thread without a rebuild, and both values must
            // give the same winners.
            threadAbc.identifier()->setThreshold(threshold);
            threadAb.identifier()->setThreshold(threshold);
            for (int person = 0; person < 3; ++person) {
                const cv::Mat face = aligned(heldOut[person]);
                QVERIFY2(!face.empty(), qPrintable(heldOut[person]));
                // The recorder keeps the answers of earlier rounds, so the new one is recognised
                // by the count going up by one.
                const int count = recorderAbc.winners.size();
                threadAbc.submitFace(face, {});
                QTRY_COMPARE(recorderAbc.winners.size(), count + 1);
                qDebug() << heldOut[person] << "scores" << recorderAbc.identified.last();
                // The winner is an index into the sorted folders, while abc is in creation order,
                // so it has to be converted by indexOf().
                QCOMPARE(recorderAbc.winners.last(), indexOf(abc, abc[person]));
                // Everyone else scores low, far from any threshold one would set.
                const Scores scores = recorderAbc.identified.last();
                for (auto it = scores.cbegin(); it != scores.cend(); ++it)
                    QVERIFY(it.key() == indexOf(abc, abc[person]) || it.value() < 30);
            }
            const int count = recorderAb.winners.size();
            threadAb.submitFace(aligned(heldOut[2]), {});
            QTRY_COMPARE(recorderAb.winners.size(), count + 1);
            qDebug() << "stranger" << heldOut[2] << "scores" << recorderAb.identified.last();
            // -1 alone could mean a near miss under the threshold. The check that follows also
            // requires each score to stay below 30.
            QCOMPARE(recorderAb.winners.last(), -1);
            for (int score : recorderAb.identified.last())
                QVERIFY(score < 30);
        }
    }
};

QTEST_GUILESS_MAIN(TestFaceIdentifier)
#include "tst_faceidentifier.moc"
