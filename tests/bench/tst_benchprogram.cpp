// sorvex-bench as a user runs it: from a folder of the user's, on files of the user's.
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Run runBench(const QStringList &args, const QString &folder, int ms = 300000)
{
    QProcess bench;
    bench.setWorkingDirectory(folder);
    bench.start(QDir(QStringLiteral(SORVEX_BIN_DIR)).filePath(QStringLiteral("sorvex-bench")),
                args);
    Run run;
    run.finished = bench.waitForFinished(ms);
    if (!run.finished)
        bench.kill();
    run.exitCode = bench.exitCode();
    run.out = QString::fromLocal8Bit(bench.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(bench.readAllStandardError());
    return run;
}

bool copyFixture(const QString &relative, const QString &target)
{
    return QFile::copy(testsupport::fixture(relative), target);
}

} // namespace

class TestBenchProgram final : public QObject
{
    Q_OBJECT

private slots:
    void expressionsCalibrateOnFirstNeutralWithFace();
    void leavesNoFeedSettingsInTheCallersFolder_data();
    void leavesNoFeedSettingsInTheCallersFolder();
    void analyzeCountsEveryFrame();
};

// Person a's first neutral photograph shows no face the detector finds; the second does, and
// calibrates: both of the person's other photographs are scored calibrated.
void TestBenchProgram::expressionsCalibrateOnFirstNeutralWithFace()
{
    QTemporaryDir dir;
    QVERIFY(copyFixture(QStringLiteral("people/a/03.jpg"), dir.filePath("a_0001.jpg")));
    QVERIFY(copyFixture(QStringLiteral("faces/a_neutral.jpg"), dir.filePath("a_0002.jpg")));
    QVERIFY(copyFixture(QStringLiteral("faces/a_happy.jpg"), dir.filePath("a_0003.jpg")));
    QFile list(dir.filePath("labels.csv"));
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Text));
    list.write("file,label\na_0001.jpg,neutral\na_0002.jpg,neutral\na_0003.jpg,happy\n");
    list.close();

    const Run run = runBench({ QStringLiteral("expressions"), QStringLiteral("--calibrate"),
                               QStringLiteral("labels.csv") },
                             dir.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.err));
    // The face-less neutral photograph is still scored, without a face found.
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^label neutral n=1 found=0 "),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^calibrated_persons n=2 found=1 "),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
}

void TestBenchProgram::leavesNoFeedSettingsInTheCallersFolder_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("open") << QStringList { QStringLiteral("open") };
    QTest::newRow("camera") << QStringList { QStringLiteral("camera"), QStringLiteral("0.5") };
    QTest::newRow("batch") << QStringList { QStringLiteral("batch"), QStringLiteral("videos") };
    QTest::newRow("tabs") << QStringList { QStringLiteral("tabs"),
                                           QStringLiteral("videos/noface.mp4"),
                                           QStringLiteral("1") };
}

// The benches that build views start the live feed, which writes its settings file into the
// working folder; run from a checkout, they must not leave it there.
void TestBenchProgram::leavesNoFeedSettingsInTheCallersFolder()
{
    QFETCH(QStringList, args);
    QTemporaryDir caller;
    QVERIFY(QDir(caller.path()).mkdir(QStringLiteral("videos")));
    // Like a checkout, with the classifier's files in model/: the camera tab builds its
    // identification panel, and with it the model, only where it finds them.
    QVERIFY(QDir(caller.path()).mkdir(QStringLiteral("model")));
    QVERIFY(QFile::copy(QStringLiteral(SORVEX_SOURCE_DIR "/model/e.n"),
                        caller.filePath(QStringLiteral("model/e.n"))));
    QVERIFY(copyFixture(QStringLiteral("clips/noface.mp4"),
                        caller.filePath(QStringLiteral("videos/noface.mp4"))));

    const Run run = runBench(args, caller.path());
    // The bench ran to its figures; whether they meet its targets (exit 1 when not, as under
    // the sanitizer) is no matter here, but a sanitizer's finding, which exits 1 too, is.
    const QRegularExpression figures(QStringLiteral("^%1[ _]").arg(args.first()),
                                     QRegularExpression::MultilineOption);
    QVERIFY2(run.finished && (run.exitCode == 0 || run.exitCode == 1) && run.out.contains(figures),
             qPrintable(run.out + run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("Sanitizer")) &&
                 !run.err.contains(QStringLiteral("runtime error")),
             qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(caller.filePath(QStringLiteral("listerner.ini"))));
}

// The analysis bench's passes read the frames that FFmpeg decodes, not the frames that the
// header claims: OpenCV's reader alone stops at a count that says too few.
void TestBenchProgram::analyzeCountsEveryFrame()
{
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("claims-one.avi"));
    QVERIFY(copyFixture(QStringLiteral("clips/c-roll.avi"), video));
    QVERIFY(testsupport::setAviFrameCount(video, 1));
    const Run run = runBench(
        { QStringLiteral("analyze"), QStringLiteral("--rounds"), QStringLiteral("1"), video },
        dir.path());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.contains(QRegularExpression(QStringLiteral("^frames=200 "),
                                                 QRegularExpression::MultilineOption)),
             qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestBenchProgram)
#include "tst_benchprogram.moc"
