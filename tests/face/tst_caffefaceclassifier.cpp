/*
 * Runs a CaffeFaceClassifier on the built model files and on deliberately damaged copies of them,
 * with fixture photos as faces. Each test builds its own classifier, so stored faces and added
 * databases do not carry over between tests or data rows. Faces go in through setImageToBase under
 * a person and a database number, come back as person-to-score maps from compareToDatabase2, and
 * distance compares two faces without storing either. Refusals show in return values: false, an
 * empty map or a negative distance.
 */
#include "caffefaceclassifier.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// The classifier on its own: database handling, input forms and failures. Identification on
// aligned faces of the fixture persons is in tst_faceidentifier.
class TestCaffeFaceClassifier : public QObject
{
    Q_OBJECT

private:
    static QString model(const char *name)
    {
        return QStringLiteral(SORVEX_BIN_DIR "/model/") + QLatin1String(name);
    }
    // The caller owns the result, and the tests hold it in a QScopedPointer. The arguments 4096
    // and 19 have counterparts below: fullDatabaseRefusesMore puts 2 in place of the first, and
    // badInputIsRefused offers an 18-pixel face against the second.
    static CaffeFaceClassifier *make()
    {
        return new CaffeFaceClassifier(model("e.p"), model("e.n"), model("e.pm"), QString(), 160,
                                       4096, QString(), 1, 19);
    }
    // The middle of a fixture photo, where the face is, at the classifier's size.
    static cv::Mat photo(const QString &relative, int flags = cv::IMREAD_GRAYSCALE)
    {
        const cv::Mat image = cv::imread(testsupport::fixture(relative).toStdString(), flags);
        // cv::imread reports a file it cannot read as an empty matrix rather than by throwing. It
        // is returned as it is, because taking the crop below from an empty image would throw.
        if (image.empty())
            return image;
        cv::Mat face;
        // The crop covers columns and rows 45 to 304, so a fixture photo must be at least 305
        // pixels each way. Both crop and target are square, which keeps the face's proportions.
        cv::resize(image(cv::Rect(45, 45, 260, 260)), face, cv::Size(160, 160));
        return face;
    }

private slots:
    void modelFilesLoad()
    {
        QScopedPointer<CaffeFaceClassifier> classifier(make());
        QVERIFY(classifier->isModelLoaded());
        // A new classifier already has database 0, which is why the other tests store into it
        // without calling addNewDatabase first.
        QCOMPARE(classifier->databaseCount(), 1);
    }

    void sameFaceScoresFullAndOthersLess()
    {
        QScopedPointer<CaffeFaceClassifier> classifier(make());
        const cv::Mat a = photo("people/a/01.jpg"), b = photo("people/b/01.jpg");
        QVERIFY(!a.empty() && !b.empty());
        // The numbers after the face are the person, then the database: a becomes person 0 and b
        // person 1, both in database 0.
        QVERIFY(classifier->setImageToBase(a, 0, 0));
        QVERIFY(classifier->setImageToBase(b, 1, 0));
        const QMap<int, int> scores = classifier->compareToDatabase2(a, 0);
        // QMap returns its keys in ascending order, so the list can be compared directly. Both
        // persons must appear, the poor match too: compareToDatabase2 reports a score for b
        // instead of dropping it.
        QCOMPARE(scores.keys(), (QList<int> { 0, 1 }));
        QCOMPARE(scores.value(0), 100);
        QVERIFY2(scores.value(1) < 70, qPrintable(QString::number(scores.value(1))));
    }

    // Colour, grey, another size and another depth describe the same face alike: far closer
    // than the distance at which the threshold setting's default accepts a person (0.47).
    void inputFormsAgree()
    {
        QScopedPointer<CaffeFaceClassifier> classifier(make());
        const cv::Mat grey = photo("people/c/02.jpg");
        const cv::Mat colour = photo("people/c/02.jpg", cv::IMREAD_COLOR);
        cv::Mat bgra, large, wide;
        cv::cvtColor(colour, bgra, cv::COLOR_BGR2BGRA);
        cv::resize(grey, large, cv::Size(320, 320));
        // The factor 257 stretches the 8-bit range exactly over the 16-bit one: 255 * 257 = 65535.
        // White stays white, so only the depth differs from the grey face.
        grey.convertTo(wide, CV_16U, 257);
        for (const cv::Mat &face : { colour, bgra, large, wide })
            QVERIFY2(classifier->distance(grey, face) < 0.15,
                     qPrintable(QString::number(classifier->distance(grey, face))));
    }

    void databasesAndReset()
    {
        QScopedPointer<CaffeFaceClassifier> classifier(make());
        const cv::Mat a = photo("people/a/02.jpg");
        QVERIFY(classifier->setImageToBase(a, 3, 0));
        // addNewDatabase returns the index of the database it made: 1 here, since database 0
        // exists from the start.
        QCOMPARE(classifier->addNewDatabase(), 1);
        QVERIFY(classifier->compareToDatabase2(a, 1).isEmpty());
        QVERIFY(classifier->setImageToBase(a, 5, 1));
        // The same face is person 3 in one database and person 5 in the other, so a lookup that
        // mixed the two would show up in the keys.
        QCOMPARE(classifier->compareToDatabase2(a, 0).keys(), QList<int> { 3 });
        QCOMPARE(classifier->compareToDatabase2(a, 1).keys(), QList<int> { 5 });

        classifier->resetAll();
        // resetAll removes the initial database as well. Until addNewDatabase creates one again,
        // index 0 is refused for storing and gives an empty result for comparing.
        QCOMPARE(classifier->databaseCount(), 0);
        QVERIFY(!classifier->setImageToBase(a, 0, 0));
        QVERIFY(classifier->compareToDatabase2(a, 0).isEmpty());
        QCOMPARE(classifier->addNewDatabase(), 0);
        // Index 0 is in use again, but person 3 from before the reset must not reappear under it.
        QCOMPARE(classifier->faceCount(0), 0);
        QVERIFY(classifier->setImageToBase(a, 0, 0));
        QCOMPARE(classifier->faceCount(0), 1);
    }

    void badInputIsRefused_data()
    {
        // The number selects the case in the switch of badInputIsRefused, so rows and cases have
        // to be changed together.
        QTest::addColumn<int>("what");
        QTest::newRow("empty face") << 0;
        QTest::newRow("smaller than the smallest side") << 1;
        QTest::newRow("two channels") << 2;
        QTest::newRow("negative person") << 3;
        QTest::newRow("database that does not exist") << 4;
        QTest::newRow("negative database") << 5;
    }
    void badInputIsRefused()
    {
        QFETCH(int, what);
        QScopedPointer<CaffeFaceClassifier> classifier(make());
        const cv::Mat good = photo("people/b/02.jpg");
        // One good face is stored first. Without it an empty comparison would prove nothing, and
        // the count of 1 at the end shows that the refused call neither added nor removed a face.
        QVERIFY(classifier->setImageToBase(good, 0, 0));
        cv::Mat face = good;
        int person = 1, database = 0;
        switch (what) {
        case 0:
            face = cv::Mat();
            break;
        case 1:
            face = cv::Mat(18, 18, CV_8UC1, cv::Scalar(90));
            break;
        case 2:
            face = cv::Mat(160, 160, CV_8UC2, cv::Scalar(90, 10));
            break;
        case 3:
            person = -1;
            break;
        case 4:
            database = 1;
            break;
        case 5:
            database = -1;
            break;
        }
        // Case 3 is left out because a comparison takes no person: its face and database are both
        // good, so it would rightly find person 0.
        if (what <= 2 || what >= 4)
            QVERIFY(classifier->compareToDatabase2(face, database).isEmpty());
        QVERIFY(!classifier->setImageToBase(face, person, database));
        QCOMPARE(classifier->faceCount(0), 1);
    }

    void fullDatabaseRefusesMore()
    {
        // Same arguments as make() except for the capacity of 2. The face is identical each time
        // and only the person changes, so the third call can fail only for lack of room.
        QScopedPointer<CaffeFaceClassifier> classifier(new CaffeFaceClassifier(
            model("e.p"), model("e.n"), model("e.pm"), QString(), 160, 2, QString(), 1, 19));
        const cv::Mat a = photo("people/a/01.jpg");
        QVERIFY(classifier->setImageToBase(a, 0, 0));
        QVERIFY(classifier->setImageToBase(a, 1, 0));
        QVERIFY(!classifier->setImageToBase(a, 2, 0));
    }

    // Without the network (no e.p, an e.p naming no network, missing or broken weights) the
    // classifier describes nothing and says so in one line. A broken e.n or e.pm is reported;
    // the classifier then works on its built-in values, which are those of the shipped files.
    void brokenModelFiles_data()
    {
        // The first three columns are file names that path() in the test resolves; the last tells
        // whether the recognition network is still expected to load.
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("norm");
        QTest::addColumn<QString>("scoreModel");
        QTest::addColumn<bool>("network");
        QTest::newRow("no e.p") << "missing" << model("e.n") << model("e.pm") << false;
        QTest::newRow("e.p naming no network")
            << "noname" << model("e.n") << model("e.pm") << false;
        QTest::newRow("e.p naming a path") << "path" << model("e.n") << model("e.pm") << false;
        QTest::newRow("weights missing") << "noweights" << model("e.n") << model("e.pm") << false;
        QTest::newRow("weights cut short") << "short" << model("e.n") << model("e.pm") << false;
        QTest::newRow("broken e.n") << model("e.p") << "e.n" << model("e.pm") << true;
        QTest::newRow("e.pm out of range") << model("e.p") << model("e.n") << "e.pm" << true;
    }
    void brokenModelFiles()
    {
        QFETCH(QString, params);
        QFETCH(QString, norm);
        QFETCH(QString, scoreModel);
        QFETCH(bool, network);
        QTemporaryDir dir;
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
        };
        const QByteArray manifest = "%YAML:1.0\n---\nnetwork: \"net.json\"\n";
        // The list is opened and never closed, so this file fails to parse. The e.pm below parses,
        // but its value of 0 is out of range.
        QVERIFY(write("e.n", "%YAML:1.0\n---\nchipEyeHeight: [\n"));
        QVERIFY(write("e.pm", "%YAML:1.0\n---\ndistanceScale: 0\n"));
        QVERIFY(write("noname", "%YAML:1.0\n---\nnetwork: 3\n"));
        QVERIFY(write("path", "%YAML:1.0\n---\nnetwork: \"../net.json\"\n"));
        // The manifest is valid, but the net.json it names is not written beside it; only the
        // "short" folder gets one.
        QVERIFY(write("noweights", manifest));
        QFile weights(model("face_recognition_model.bin"));
        QVERIFY(weights.open(QIODevice::ReadOnly));
        // The cut weights need a folder of their own, as a net.json beside "noweights" would spoil
        // that row. The shipped manifest is copied whole and only the binary is cut, to its first
        // 100000 bytes.
        QVERIFY(QDir(dir.path()).mkdir("short"));
        QVERIFY(write("short/e.p", manifest));
        QVERIFY(QFile::copy(model("face_recognition_model-weights_manifest.json"),
                            dir.filePath("short/net.json")));
        QVERIFY(write("short/face_recognition_model.bin", weights.read(100000)));
        auto path = [&](const QString &file) {
            return QFileInfo(file).isAbsolute() ? file
                : file == "short"               ? dir.filePath("short/e.p")
                                                : dir.filePath(file);
        };
        // The expectation must be set before the constructor runs, since the message is logged
        // there. QtTest also fails the row if the message never comes.
        if (!network)
            QTest::ignoreMessage(QtDebugMsg,
                                 QRegularExpression("^CaffeFaceClassifier: no face recognition "
                                                    "network, identification off"));
        CaffeFaceClassifier classifier(path(params), path(norm), path(scoreModel), QString(), 160,
                                       4096, QString(), 1, 19);
        // False in every row, even when the network did load: isModelLoaded also covers e.n and
        // e.pm, while isNetworkLoaded speaks for the network alone.
        QVERIFY(!classifier.isModelLoaded());
        QCOMPARE(classifier.isNetworkLoaded(), network);
        QScopedPointer<CaffeFaceClassifier> shipped(make());
        const cv::Mat a = photo("people/a/01.jpg"), a2 = photo("people/a/02.jpg");
        if (network) {
            QCOMPARE(classifier.distance(a, a2), shipped->distance(a, a2));
            return;
        }
        // A negative value stands for "no distance", which a real one can never be.
        QVERIFY(classifier.distance(a, a2) < 0);
        QVERIFY(!classifier.setImageToBase(a, 0, 0));
        QVERIFY(classifier.compareToDatabase2(a, 0).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCaffeFaceClassifier)
#include "tst_caffefaceclassifier.moc"
