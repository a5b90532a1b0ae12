// The library layers: a program that uses only the lower layers loads none of the upper ones.
#include <QDir>
#include <QProcess>
#include <QtTest>

class TestLinkage final : public QObject
{
    Q_OBJECT

private slots:
    void loadsOnlyItsLayers_data();
    void loadsOnlyItsLayers();
};

void TestLinkage::loadsOnlyItsLayers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("library");
    // Settings, tables and threads without the widgets library.
    QTest::newRow("settings base, widgets") << "tst_kxsettings"
                                            << "libQt5Widgets";
    QTest::newRow("table, widgets") << "tst_numerictablecsv"
                                    << "libQt5Widgets";
    QTest::newRow("thread, widgets") << "tst_kxthread"
                                     << "libQt5Widgets";
    // The live feed and the eye-tracker client without FFmpeg or widgets.
    QTest::newRow("feed, codecs") << "tst_afeexchange"
                                  << "libavcodec";
    QTest::newRow("feed, devices") << "tst_afeexchange"
                                   << "libavdevice";
    QTest::newRow("feed, widgets") << "tst_afeexchange"
                                   << "libQt5Widgets";
    QTest::newRow("eye tracker, codecs") << "tst_etwrapper"
                                         << "libavcodec";
    // Overlays and export without the capture layer's FFmpeg devices or widgets.
    QTest::newRow("renderers, devices") << "tst_renderers"
                                        << "libavdevice";
    QTest::newRow("renderers, widgets") << "tst_renderers"
                                        << "libQt5Widgets";
}

void TestLinkage::loadsOnlyItsLayers()
{
#ifdef __SANITIZE_ADDRESS__
    QSKIP("The sanitizer build links every library it is given; the layers are checked in the "
          "plain build");
#endif
    QFETCH(QString, program);
    QFETCH(QString, library);
    const QString path = QDir(QStringLiteral(SORVEX_BIN_DIR)).filePath(program);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), { path });
    QVERIFY(ldd.waitForFinished(30000));
    QCOMPARE(ldd.exitCode(), 0);
    const QString loaded = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    QVERIFY2(loaded.contains(QLatin1String("libQt5Core")), qPrintable(loaded));
    QVERIFY2(!loaded.contains(library), qPrintable(loaded));
}

QTEST_GUILESS_MAIN(TestLinkage)
#include "tst_linkage.moc"
