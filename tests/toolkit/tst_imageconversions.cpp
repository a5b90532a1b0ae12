/*
 * Checks the conversions between QImage and cv::Mat in both directions, and the helpers for
 * rectangles, colours, greyscale and image loading. The two libraries order colours differently:
 * the matrices hold blue, green, red, while Qt's functions take red first, so expected values
 * often appear reversed. The test pictures give each channel its own value, which makes a swapped
 * channel, row or column show up. Other tests make sure that a result doesn't depend on memory
 * which its source has changed or released.
 */
#include "imageconversions.h"
#include "imageutils.h"
#include "kxcv.h"
#include "kxmath.h"

#include <QTemporaryDir>
#include <QtTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// QtTest can only pass a type through a data column and QFETCH if it is known as a metatype.
Q_DECLARE_METATYPE(cv::Rect)
Q_DECLARE_METATYPE(cv::Scalar)
Q_DECLARE_METATYPE(QImage::Format)

// A 4 x 3 test picture with distinct red, green and blue values per pixel.
static QColor pixelColour(int x, int y)
{
    // Over the 4 x 3 picture red runs from 10 to 130, green from 20 to 120 and blue from 70 to
    // 200, so no value leaves the range of a byte.
    return QColor(10 + 40 * x, 20 + 50 * y, 200 - 30 * x - 20 * y);
}

class TestImageConversions final : public QObject
{
    Q_OBJECT

private slots:
    void qimageToMat_data();
    void qimageToMat();
    void rgbxPaddingIsNotAlpha();
    void alphaKept();
    void matToQImage_data();
    void matToQImage();
    void roundTrip_data();
    void roundTrip();
    void ownsItsPixels();
    void roiViews();
    void badInput();
    void scalarFromHex_data();
    void scalarFromHex();
    void boundingRectangle();
    void expand_data();
    void expand();
    void limitRect_data();
    void limitRect();
    void safeRoi_data();
    void safeRoi();
    void grayscale();
    void imgreadNonAsciiPath();
};

// Only formats with an alpha channel become four-channel matrices. RGB32 and RGBX8888 also use
// four bytes per pixel, but the fourth has no meaning, so they give three channels.
void TestImageConversions::qimageToMat_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::addColumn<int>("type");
    QTest::newRow("RGB888") << QImage::Format_RGB888 << CV_8UC3;
    QTest::newRow("BGR888") << QImage::Format_BGR888 << CV_8UC3;
    QTest::newRow("RGB32") << QImage::Format_RGB32 << CV_8UC3;
    QTest::newRow("RGBX8888") << QImage::Format_RGBX8888 << CV_8UC3;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32 << CV_8UC4;
    QTest::newRow("ARGB32 premultiplied") << QImage::Format_ARGB32_Premultiplied << CV_8UC4;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888 << CV_8UC4;
    QTest::newRow("RGB16 (other opaque)") << QImage::Format_RGB16 << CV_8UC3;
}

void TestImageConversions::qimageToMat()
{
    QFETCH(QImage::Format, format);
    QFETCH(int, type);
    QImage source(4, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixelColor(x, y, pixelColour(x, y));
    const QImage image = source.convertToFormat(format);
    const cv::Mat mat = QImageToCvMat(image, true);
    QCOMPARE(mat.type(), type);
    QCOMPARE(mat.cols, 4);
    QCOMPARE(mat.rows, 3);
    // RGB16 keeps only 5 or 6 bits per channel, and widening them to 8 bits can round differently,
    // so a small difference is allowed there. The other formats must match exactly.
    const int tolerance = format == QImage::Format_RGB16 ? 8 : 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const QColor expected = image.pixelColor(x, y);
            // Pixel x starts x * channels bytes into its row: with four channels, pixel 2 starts
            // at byte 8. Taking the row from ptr() keeps this right whatever the row length in
            // memory.
            const uchar *p = mat.ptr<uchar>(y) + x * mat.channels();
            QVERIFY(qAbs(p[0] - expected.blue()) <= tolerance);
            QVERIFY(qAbs(p[1] - expected.green()) <= tolerance);
            QVERIFY(qAbs(p[2] - expected.red()) <= tolerance);
            // The source picture is opaque, so the alpha value must be 255 in each four-channel
            // format.
            if (mat.channels() == 4)
                QCOMPARE(int(p[3]), 255);
        }
}

// A camera buffer in RGBX layout whose padding bytes are 0 must not turn into a
// transparent picture on the way through a matrix.
void TestImageConversions::rgbxPaddingIsNotAlpha()
{
    uchar buffer[2 * 2 * 4] = { 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 7, 8, 9, 0 };
    // The image uses buffer directly without copying it. One line is 8 bytes: 2 pixels of 4 bytes.
    const QImage frame(buffer, 2, 2, 8, QImage::Format_RGBX8888);
    const cv::Mat mat = QImageToCvMat(frame, false);
    QCOMPARE(mat.type(), CV_8UC3);
    QCOMPARE(mat.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    // The last pixel is 7, 8, 9 in the buffer and comes out as 9, 8, 7, without its padding byte.
    QCOMPARE(mat.at<cv::Vec3b>(1, 1), cv::Vec3b(9, 8, 7));
    const QImage back = cvMatToQImage(mat, false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            QCOMPARE(qAlpha(back.pixel(x, y)), 255);
    QCOMPARE(back.pixel(0, 0), qRgb(255, 0, 0));
    QCOMPARE(back.pixel(1, 1), qRgb(7, 8, 9));
}

void TestImageConversions::alphaKept()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(40, 50, 60, 128));
    const cv::Mat mat = QImageToCvMat(image);
    // at() takes the row first, so (0, 1) is the pixel at x = 1. Its colours are not scaled by the
    // alpha of 128.
    QCOMPARE(mat.at<cv::Vec4b>(0, 1), cv::Vec4b(60, 50, 40, 128));
    // For the fully transparent pixel only the alpha is compared; its colours are left open.
    QCOMPARE(mat.at<cv::Vec4b>(0, 0)[3], uchar(0));
    const QImage back = cvMatToQImage(mat);
    QCOMPARE(back.pixel(1, 0), qRgba(40, 50, 60, 128));
    QCOMPARE(qAlpha(back.pixel(0, 0)), 0);
}

void TestImageConversions::matToQImage_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("grey") << CV_8UC1 << QImage::Format_Grayscale8;
    QTest::newRow("BGR") << CV_8UC3 << QImage::Format_RGB888;
    QTest::newRow("BGRA") << CV_8UC4 << QImage::Format_ARGB32;
}

void TestImageConversions::matToQImage()
{
    QFETCH(int, type);
    QFETCH(QImage::Format, format);
    // Three rows of five pixels, hence QSize(5, 3) below. The largest value written is 4 * 40 + 2
    // * 10 + 3 * 3 + 1 = 190, so nothing wraps around in a byte.
    cv::Mat mat(3, 5, type);
    for (int y = 0; y < mat.rows; ++y)
        for (int x = 0; x < mat.cols; ++x)
            for (int c = 0; c < mat.channels(); ++c)
                mat.ptr<uchar>(y)[x * mat.channels() + c] = uchar(x * 40 + y * 10 + c * 3 + 1);
    const QImage image = cvMatToQImage(mat, false);
    QCOMPARE(image.format(), format);
    QCOMPARE(image.size(), QSize(5, 3));
    for (int y = 0; y < mat.rows; ++y)
        for (int x = 0; x < mat.cols; ++x) {
            const uchar *p = mat.ptr<uchar>(y) + x * mat.channels();
            const QRgb rgb = image.pixel(x, y);
            // A grey pixel has equal red, green and blue, so qGray() returns the stored value
            // itself.
            if (mat.channels() == 1) {
                QCOMPARE(qGray(rgb), int(p[0]));
                continue;
            }
            QCOMPARE(qBlue(rgb), int(p[0]));
            QCOMPARE(qGreen(rgb), int(p[1]));
            QCOMPARE(qRed(rgb), int(p[2]));
            // A matrix without alpha must give an opaque picture.
            QCOMPARE(qAlpha(rgb), mat.channels() == 4 ? int(p[3]) : 255);
        }
}

void TestImageConversions::roundTrip_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("RGB888") << QImage::Format_RGB888;
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("RGBX8888") << QImage::Format_RGBX8888;
    QTest::newRow("Grayscale8") << QImage::Format_Grayscale8;
}

void TestImageConversions::roundTrip()
{
    QFETCH(QImage::Format, format);
    // An odd width, so rows carry padding in the 3-byte and 1-byte formats.
    QImage source(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x * 30, y * 50, 255 - x * 20, 255));
    const QImage image = source.convertToFormat(format);
    // The result is compared with the converted image, not with source, because Grayscale8 has
    // already lost the colours before the round trip begins.
    const QImage back = cvMatToQImage(QImageToCvMat(image));
    QCOMPARE(back.size(), image.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(back.pixel(x, y), image.pixel(x, y));
}

void TestImageConversions::ownsItsPixels()
{
    QImage image;
    {
        cv::Mat frame(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
        image = cvMatToQImage(frame, false);
        // The matrix is overwritten and then freed at the end of the block. The image must still
        // show the first colour, so it needs a copy of the pixels.
        frame.setTo(cv::Scalar(200, 200, 200));
    }
    QCOMPARE(image.pixel(3, 3), qRgb(3, 2, 1));

    cv::Mat mat;
    {
        QImage source(4, 4, QImage::Format_ARGB32);
        source.fill(qRgba(9, 8, 7, 255));
        mat = QImageToCvMat(source, false);
        // The same check in the other direction: the matrix must keep 7, 8, 9, 255 after its
        // source image is repainted and gone.
        source.fill(Qt::white);
    }
    QCOMPARE(mat.at<cv::Vec4b>(3, 3), cv::Vec4b(7, 8, 9, 255));
}

void TestImageConversions::roiViews()
{
    cv::Mat frame(10, 10, CV_8UC3, cv::Scalar(0, 0, 0));
    frame(cv::Rect(3, 2, 5, 4)).setTo(cv::Scalar(10, 20, 30));
    // Row 2, column 3 is the top left corner of the rectangle at x = 3, y = 2.
    frame.at<cv::Vec3b>(2, 3) = cv::Vec3b(1, 2, 3);
    // The view is 5 pixels or 15 bytes wide, but its rows lie 30 bytes apart, as in the whole
    // frame. A conversion that took the rows as adjacent would read pixels outside the view.
    const QImage image = cvMatToQImage(frame(cv::Rect(3, 2, 5, 4)));
    QCOMPARE(image.size(), QSize(5, 4));
    QCOMPARE(image.pixel(0, 0), qRgb(3, 2, 1));
    QCOMPARE(image.pixel(4, 3), qRgb(30, 20, 10));
}

void TestImageConversions::badInput()
{
    QVERIFY(cvMatToQImage(cv::Mat()).isNull());
    // Two channels have no matching picture format, so the result is a null image.
    QVERIFY(cvMatToQImage(cv::Mat(2, 2, CV_8UC2)).isNull());
    QVERIFY(QImageToCvMat(QImage()).empty());
    // 16-bit grey is accepted, and its full value 65535 must come out as 255.
    cv::Mat wide(2, 2, CV_16UC1, cv::Scalar(65535));
    QCOMPARE(qGray(cvMatToQImage(wide).pixel(1, 1)), 255);
}

// The scalars are in the order blue, green, red, alpha: "#ff3300" becomes 0x00, 0x33, 0xff with an
// alpha of 255.
void TestImageConversions::scalarFromHex_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<cv::Scalar>("expected");
    QTest::newRow("anger") << "#ff3300" << cv::Scalar(0x00, 0x33, 0xff, 255);
    QTest::newRow("disgust") << "#88cc11" << cv::Scalar(0x11, 0xcc, 0x88, 255);
    QTest::newRow("sadness") << "#00aaee" << cv::Scalar(0xee, 0xaa, 0x00, 255);
    QTest::newRow("upper case") << "#CC22CC" << cv::Scalar(0xcc, 0x22, 0xcc, 255);
    // In the short form each digit is doubled, so "#159" means "#115599".
    QTest::newRow("short") << "#159" << cv::Scalar(0x99, 0x55, 0x11, 255);
    // With eight digits the first pair is the alpha, here 0x80, and the colour that follows is
    // pure red.
    QTest::newRow("with alpha") << "#80ff0000" << cv::Scalar(0, 0, 255, 0x80);
    QTest::newRow("padded") << " #ffffff " << cv::Scalar(255, 255, 255, 255);
    // Text that is not a colour gives opaque black, the same as an empty string.
    QTest::newRow("garbage") << "#zzzzzz" << cv::Scalar(0, 0, 0, 255);
    QTest::newRow("empty") << "" << cv::Scalar(0, 0, 0, 255);
}

void TestImageConversions::scalarFromHex()
{
    QFETCH(QString, hex);
    QFETCH(cv::Scalar, expected);
    const cv::Scalar actual = cvScalarFromHex(hex);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(actual[i], expected[i]);
}

void TestImageConversions::boundingRectangle()
{
    // No points give an empty rectangle, while a single point already covers 1 x 1.
    QCOMPARE(KXMath::boundingRectangle(QList<QPoint> {}), cv::Rect());
    QCOMPARE(KXMath::boundingRectangle(QList<QPoint> { { 5, 7 } }), cv::Rect(5, 7, 1, 1));
    const QList<QPoint> points { { 10, 40 }, { 20, 30 }, { 15, 35 }, { -2, 31 } };
    // Both end points count: x runs from -2 to 20, which is 23 wide, and y from 30 to 40, which is
    // 11 high. OpenCV's own boundingRect() must agree.
    QCOMPARE(KXMath::boundingRectangle(points), cv::Rect(-2, 30, 23, 11));
    const std::vector<cv::Point> same { { 10, 40 }, { 20, 30 }, { 15, 35 }, { -2, 31 } };
    QCOMPARE(KXMath::boundingRectangle(same), cv::boundingRect(same));
}

// The margin applies to all four sides, so a margin of 10 turns a width of 50 into 70. The result
// isn't cut at the origin; negative coordinates are allowed here and are a matter for limitRect().
void TestImageConversions::expand_data()
{
    QTest::addColumn<cv::Rect>("rect");
    QTest::addColumn<int>("margin");
    QTest::addColumn<cv::Rect>("expected");
    QTest::newRow("grow") << cv::Rect(10, 10, 50, 40) << 10 << cv::Rect(0, 0, 70, 60);
    QTest::newRow("grow past origin") << cv::Rect(2, 3, 10, 10) << 5 << cv::Rect(-3, -2, 20, 20);
    QTest::newRow("zero") << cv::Rect(1, 2, 3, 4) << 0 << cv::Rect(1, 2, 3, 4);
    QTest::newRow("shrink") << cv::Rect(0, 0, 10, 10) << -2 << cv::Rect(2, 2, 6, 6);
    // A margin that would make the size negative leaves an empty rectangle at the centre: 10 x 6
    // shrinks to the point (5, 3).
    QTest::newRow("shrink to nothing") << cv::Rect(0, 0, 10, 6) << -20 << cv::Rect(5, 3, 0, 0);
}

void TestImageConversions::expand()
{
    QFETCH(cv::Rect, rect);
    QFETCH(int, margin);
    QFETCH(cv::Rect, expected);
    QCOMPARE(KXMath::expand(rect, margin), expected);
}

void TestImageConversions::limitRect_data()
{
    QTest::addColumn<cv::Rect>("rect");
    QTest::addColumn<cv::Rect>("expected");
    // Limits: a 640 x 480 frame.
    QTest::newRow("inside") << cv::Rect(10, 20, 30, 40) << cv::Rect(10, 20, 30, 40);
    // The right edge stays at -10 + 30 = 20 and the bottom edge at -5 + 40 = 35, so the size
    // shrinks by what was cut off.
    QTest::newRow("over the top left") << cv::Rect(-10, -5, 30, 40) << cv::Rect(0, 0, 20, 35);
    QTest::newRow("over the bottom right")
        << cv::Rect(600, 450, 100, 100) << cv::Rect(600, 450, 40, 30);
    QTest::newRow("larger than the frame")
        << cv::Rect(-1, -1, 1000, 1000) << cv::Rect(0, 0, 640, 480);
    QTest::newRow("outside") << cv::Rect(700, 10, 20, 20) << cv::Rect();
    // Columns run from 0 to 639, so a rectangle that starts at 640 shares no pixel with the frame.
    QTest::newRow("touching the edge") << cv::Rect(640, 0, 10, 10) << cv::Rect();
    QTest::newRow("negative size") << cv::Rect(10, 10, -5, 4) << cv::Rect();
}

void TestImageConversions::limitRect()
{
    QFETCH(cv::Rect, rect);
    QFETCH(cv::Rect, expected);
    QCOMPARE(KXMath::limitRect(rect, 0, 0, 640, 480), expected);
}

void TestImageConversions::safeRoi_data()
{
    QTest::addColumn<QRect>("roi");
    QTest::addColumn<QRect>("clipped");
    QTest::newRow("inside") << QRect(2, 3, 4, 5) << QRect(2, 3, 4, 5);
    // The frame is 20 wide and 10 high. From x = -3 a width of 10 reaches to 7, and from y = 8
    // only 2 rows are left.
    QTest::newRow("partly outside") << QRect(-3, 8, 10, 10) << QRect(0, 8, 7, 2);
    QTest::newRow("outside") << QRect(50, 50, 5, 5) << QRect();
}

void TestImageConversions::safeRoi()
{
    QFETCH(QRect, roi);
    QFETCH(QRect, clipped);
    cv::Mat frame(10, 20, CV_8UC3, cv::Scalar(0, 0, 0));
    const cv::Mat crop = ImageUtils::safeRoi(frame, roi);
    // safeRoi() also writes the clipped rectangle back into its argument, so callers need a
    // variable they can let it change.
    QCOMPARE(roi, clipped);
    QCOMPARE(crop.cols, clipped.width());
    QCOMPARE(crop.rows, clipped.height());
    if (!crop.empty()) {
        // A view: drawing on the crop draws on the frame.
        cv::Mat view = crop;
        view.setTo(cv::Scalar(1, 2, 3));
        QCOMPARE(frame.at<cv::Vec3b>(clipped.y(), clipped.x()), cv::Vec3b(1, 2, 3));
    }
}

void TestImageConversions::grayscale()
{
    const cv::Mat bgr(2, 2, CV_8UC3, cv::Scalar(0, 0, 255));
    const cv::Mat grey = KXCV::grayscale(bgr);
    QCOMPARE(grey.type(), CV_8UC1);
    // Pure red weighs 0.299, and 0.299 * 255 is about 76. Reading the channels in the wrong order
    // would give the weight of blue, about 29.
    QCOMPARE(int(grey.at<uchar>(0, 0)), 76);
    QCOMPARE(KXCV::grayscale(cv::Mat(2, 2, CV_8UC4, cv::Scalar(0, 0, 255, 0))).type(), CV_8UC1);
    cv::Mat single(2, 2, CV_8UC1, cv::Scalar(9));
    cv::Mat copy = KXCV::grayscale(single);
    // A picture that is grey already must come back as a copy: repainting the source leaves the 9
    // in place.
    single.setTo(cv::Scalar(1));
    QCOMPARE(int(copy.at<uchar>(1, 1)), 9);
    QVERIFY(KXCV::grayscale(cv::Mat()).empty());
}

void TestImageConversions::imgreadNonAsciiPath()
{
    QTemporaryDir dir;
    // The file name has Cyrillic letters and a space, both of which must survive the way from
    // QString to the file system.
    const QString path = dir.filePath(QString::fromUtf8("лицо 1.png"));
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    QVERIFY(image.save(path));
    const cv::Mat mat = imgread(path);
    QCOMPARE(mat.type(), CV_8UC3);
    // Row 3, column 5 is the last pixel of the 6 x 4 picture, and the colours are again in blue,
    // green, red order.
    QCOMPARE(mat.at<cv::Vec3b>(3, 5), cv::Vec3b(30, 20, 10));
    QVERIFY(imgread(dir.filePath("missing.png")).empty());
    QFile broken(dir.filePath("broken.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not an image at all");
    // Closing writes out the buffered text, so the next line reads the real content. It is not an
    // image, and like a missing file it gives an empty matrix.
    broken.close();
    QVERIFY(imgread(broken.fileName()).empty());
}

QTEST_GUILESS_MAIN(TestImageConversions)
#include "tst_imageconversions.moc"
