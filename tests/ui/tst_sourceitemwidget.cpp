/*
 * Checks the list item for one video: name colour, info text, thumbnail, progress bar and
 * selection. initTestCase makes short videos with ffmpeg in a temporary folder, and a results
 * table lies beside its video under the same name plus ".sorvex.csv". The table has to be in place
 * before the item is built, because the checks follow straight after construction. The files stay
 * for the cases that come later, so each case must reckon with a table left beside a shared video.
 */
#include "facedetectioncsv.h"
#include "sourceitemwidget.h"
#include "testsupport.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSourceItemWidget final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nameColourAndInfo_data();
    void nameColourAndInfo();
    void singleFrameVideo();
    void unreadableVideo();
    void headerCountThatIsNone();
    void progressReplacesInfo();
    void sameProgressChangesNothing();
    void selection();

private:
    QString video(const QString &name) const { return m_dir.filePath(name); }
    void writeTable(const QString &videoPath, int rows);

    QTemporaryDir m_dir;
};

void TestSourceItemWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Makes a 640x480 test picture at 25 frames a second and returns whether ffmpeg succeeded, so
    // that a failure stops the run here.
    const auto make = [this](const QString &name, int frames) {
        return testsupport::runFfmpeg({ "-f", "lavfi", "-i", "testsrc=size=640x480:rate=25",
                                        "-frames:v", QString::number(frames), "-c:v", "mpeg4",
                                        video(name) });
    };
    QVERIFY(make("v250.avi", 250));
    QVERIFY(make("v251.avi", 251));
    // Has no second frame, which is the one the thumbnail is taken from.
    QVERIFY(make("v1.avi", 1));
}

// Only the frame column is filled: what matters to these cases is the number of rows. With 0 rows
// a table of headers alone is saved.
void TestSourceItemWidget::writeTable(const QString &videoPath, int rows)
{
    NumericTableCSV table;
    table.setHeaders(FaceDetectionCSV::headers());
    for (int row = 0; row < rows; ++row)
        QVERIFY(table.setValue(row, QString("frame"), row));
    QVERIFY(table.save(videoPath + ".sorvex.csv", true));
}

void TestSourceItemWidget::nameColourAndInfo_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("info");
    // The colour compares rows with frames: black for 250 of 250, blue for 100 of 250, red for
    // none.
    QTest::newRow("complete table") << "v250.avi" << 250 << "black"
                                    << "00:10, 640x480, 25 fps";
    QTest::newRow("partial table") << "v250.avi" << 100 << "blue"
                                   << "00:10, 640x480, 25 fps";
    // -1 writes no file at all, unlike the 0 of the next row.
    QTest::newRow("no table") << "v250.avi" << -1 << "red"
                              << "00:10, 640x480, 25 fps";
    QTest::newRow("empty table") << "v250.avi" << 0 << "red"
                                 << "00:10, 640x480, 25 fps";
    // 251 frames at 25 a second last 10.04 seconds, shown as 11.
    QTest::newRow("duration rounds up") << "v251.avi" << 251 << "black"
                                        << "00:11, 640x480, 25 fps";
}

void TestSourceItemWidget::nameColourAndInfo()
{
    QFETCH(QString, file);
    QFETCH(int, rows);
    QFETCH(QString, colour);
    QFETCH(QString, info);
    const QString path = video(file);
    // Several rows use the same video, so the table of the row before has to go; "no table" would
    // otherwise find 100 rows.
    QFile::remove(path + ".sorvex.csv");
    if (rows >= 0)
        writeTable(path, rows);

    SourceItemWidget item(path);
    // A table without rows counts as results here, although its name is red like that of a video
    // without a table.
    QCOMPARE(item.hasResults(), rows >= 0);
    QCOMPARE(item.nameLabel()->text(), file);
    QCOMPARE(item.nameLabel()->styleSheet(), QString("QLabel { color : %1}").arg(colour));
    QCOMPARE(item.infoLabel()->text(), info);
    // replace() changes the string it is called on, hence the copy. The tip ends in "00:10",
    // "640x480" and "25 fps" on lines of their own.
    QCOMPARE(item.toolTip(), path + ".sorvex.csv\n\n" + QString(info).replace(", ", "\n"));

    // The thumbnail is the second frame over the #333333 ground, letterboxed in 50 x 40.
    const QImage thumbnail = item.thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage();
    // 640x480 fitted into a width of 50 is 37.5 high, which leaves a thin strip of ground above
    // and below. So (25, 0) shows the ground and (25, 20) the picture.
    QCOMPARE(thumbnail.size(), QSize(50, 40));
    QCOMPARE(thumbnail.pixelColor(25, 0), QColor("#333333"));
    QVERIFY(thumbnail.pixelColor(25, 20) != QColor("#333333"));
}

void TestSourceItemWidget::singleFrameVideo()
{
    SourceItemWidget item(video("v1.avi"));
    QCOMPARE(item.infoLabel()->text(), QString());
    const QImage thumbnail = item.thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage();
    // Even the middle shows only the ground, as there is no second frame to draw.
    QCOMPARE(thumbnail.pixelColor(25, 20), QColor("#333333"));
    QCOMPARE(item.nameLabel()->styleSheet(), QString("QLabel { color : red}"));
}

// A header's count of 2^32 - 1 is no frame count: the item reads it as the tab's reader does,
// as not known, and keeps the picture.
void TestSourceItemWidget::headerCountThatIsNone()
{
    const QString path = video("claims-2^32-1.avi");
    // Works on a copy, because the header is changed next and other cases need v250.avi as it was.
    QVERIFY(QFile::copy(video("v250.avi"), path));
    QVERIFY(testsupport::setAviFrameCount(path, 0xffffffffu));
    writeTable(path, 100);
    SourceItemWidget item(path);
    QCOMPARE(item.infoLabel()->text(), QString());
    // 100 rows would be blue against 250 frames. With the count unknown nothing can be called
    // missing, so the name is black.
    QCOMPARE(item.nameLabel()->styleSheet(), QString("QLabel { color : black}"));
    const QImage thumbnail = item.thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(thumbnail.pixelColor(25, 20) != QColor("#333333"));
}

void TestSourceItemWidget::unreadableVideo()
{
    const QString path = video("broken.mp4");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a video at all");
    file.close();
    SourceItemWidget item(path);
    QCOMPARE(item.infoLabel()->text(), QString());
    // The tip names the table's path even though no such file exists; after the blank line comes
    // the empty info.
    QCOMPARE(item.toolTip(), path + ".sorvex.csv\n\n");
    QCOMPARE(item.thumbnailLabel()->pixmap(Qt::ReturnByValue).toImage().pixelColor(10, 10),
             QColor("#333333"));
}

void TestSourceItemWidget::progressReplacesInfo()
{
    SourceItemWidget item(video("v250.avi"));
    // Needed for the checks below: isVisible() is false for the children of a window that isn't
    // shown.
    item.show();
    // Unprocessed: an empty bar and no info.
    QVERIFY(item.progressBar()->isVisible());
    QVERIFY(!item.infoLabel()->isVisible());

    item.setProgress(40, false);
    QCOMPARE(item.progressBar()->value(), 40);
    QVERIFY(item.progressBar()->styleSheet().contains("#33CC11"));
    // The second argument is left to its default here, and the bar must take another colour than
    // the one false gave.
    item.setProgress(100);
    QVERIFY(item.progressBar()->styleSheet().contains("#05B8CC"));
    item.rebuild();
    QVERIFY(!item.progressBar()->isVisible());
    QVERIFY(item.infoLabel()->isVisible());
}

void TestSourceItemWidget::sameProgressChangesNothing()
{
    SourceItemWidget item(video("v250.avi"));
    item.setProgress(30, false);
    const QString sheet = item.progressBar()->styleSheet();
    // Only the flag differs. As the value is still 30, the call must change nothing, so the bar
    // keeps the colour chosen with false.
    item.setProgress(30, true);
    QCOMPARE(item.progressBar()->styleSheet(), sheet);
}

void TestSourceItemWidget::selection()
{
    SourceItemWidget item(video("v250.avi"));
    QSignalSpy selected(&item, &SourceItemWidget::selected);
    item.setSelected(true);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toString(), video("v250.avi"));
    // "#159" is short for #115599.
    QCOMPARE(item.palette().color(QPalette::Window), QColor("#159"));
    // Only selecting is reported, so the count has to stay at one, and the background becomes
    // fully transparent again.
    item.setSelected(false);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(item.palette().color(QPalette::Window).alpha(), 0);
}

QTEST_MAIN(TestSourceItemWidget)
#include "tst_sourceitemwidget.moc"
