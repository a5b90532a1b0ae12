/*
 * Checks the first start of the process-wide model in an empty working directory: nothing exists
 * before the first accessor call, repeated calls return the same objects, and the workers, folders
 * and feed server come up with it. The steps run from the untouched state to the built one and
 * can't be reordered, as the early checks hold only until the model is built.
 */
#include "afeexchange.h"
#include "afeprocessingthread.h"
#include "faceidentifierthread.h"
#include "sorvexmodel.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The model is process-wide and never destroyed: one test function sees it built.
class TestSorvexModel : public QObject
{
    Q_OBJECT

private slots:
    void firstRun()
    {
        QTemporaryDir dir;
        // The feed writes its settings file in the working directory.
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(SorvexModel::dataFolder().isEmpty());
        QVERIFY(!AfeExchange::instance());

        // The worker is asked for before instance(), so it has to come up without the model having
        // been requested first.
        AfeProcessingThread *worker = SorvexModel::processingThread();
        QVERIFY(worker);
        SorvexModel *model = SorvexModel::instance();
        QCOMPARE(SorvexModel::instance(), model);
        QCOMPARE(SorvexModel::processingThread(), worker);
        FaceIdentifierThread *identifier = SorvexModel::faceIdentifierThread();
        QVERIFY(identifier);
        QCOMPARE(SorvexModel::faceIdentifierThread(), identifier);
        // Both workers run from the start.
        QTRY_VERIFY(worker->isRunning());
        QTRY_VERIFY(identifier->isRunning());

        const QString folder = SorvexModel::dataFolder();
        QVERIFY2(folder.endsWith(QStringLiteral("/Korvalis/Sorvex/")), qPrintable(folder));
        QVERIFY(QDir(folder).exists());
        QCOMPARE(identifier->databasePath(), folder + QStringLiteral("Database/"));
        QVERIFY(QDir(identifier->databasePath()).exists());

        AfeExchange *feed = AfeExchange::instance();
        QVERIFY(feed);
        QVERIFY(feed->isListening());
        QCOMPARE(feed->serverPort(), AfeExchange::defaultPort);
        // The port is written out as a number, so a changed default fails here even if the file
        // still agrees with defaultPort.
        QCOMPARE(QSettings(QStringLiteral("listerner.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("port"))
                     .toInt(),
                 31110);
    }
};

QTEST_GUILESS_MAIN(TestSorvexModel)
#include "tst_sorvexmodel.moc"
