/*
 * Exercises small widgets and UI helpers on real widgets: synthetic mouse events go in, and
 * signals, layout contents, palettes or painted pixels are checked. Each test builds its own
 * objects, so the tests do not depend on their order. Ownership is a recurring theme: several
 * checks settle who deletes a widget, a connection or a layout item, and when. The image test also
 * crosses threads and needs the event loop to run before the viewer shows the result.
 */
#include "clickablewidget.h"
#include "connectionhelper.h"
#include "imageholder.h"
#include "imageholderviewer.h"
#include "kscrollviewer.h"
#include "kxui.h"
#include "uihelper.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

class TestToolkitWidgets final : public QObject
{
    Q_OBJECT

private slots:
    void clickableWidget();
    void connectionHelper();
    void clearLayout_data();
    void clearLayout();
    void insertToWidget();
    void scrollViewer();
    void holderFedFromAnotherThread();
    void textWithOutline();
    void changeBackground();
};

void TestToolkitWidgets::clickableWidget()
{
    ClickableWidget widget;
    widget.setId(7);
    widget.resize(50, 20);
    widget.show();
    QSignalSpy clicked(&widget, &ClickableWidget::clicked);
    QSignalSpy right(&widget, &ClickableWidget::rightClicked);
    QTest::mouseClick(&widget, Qt::LeftButton);
    QTest::mouseClick(&widget, Qt::RightButton);
    // The middle button must raise neither signal, so both counts stay at 1 after three clicks.
    QTest::mouseClick(&widget, Qt::MiddleButton);
    QCOMPARE(clicked.count(), 1);
    // The id set above travels as the signal's first argument, which lets one slot serve many
    // widgets.
    QCOMPARE(clicked.first().first().toInt(), 7);
    QCOMPARE(right.count(), 1);
    // Pressed inside, released outside: no click.
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(5, 5));
    // The widget is 50 pixels wide, so x = 80 lies outside it.
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(80, 5));
    QCOMPARE(clicked.count(), 1);
}

void TestToolkitWidgets::connectionHelper()
{
    // The sender and the counter are declared outside the inner block so that they outlive the
    // helper and can show whether a connection survived it.
    QObject sender;
    int calls = 0;
    {
        ConnectionHelper connections;
        // Two connections to the same signal count separately, so one name change raises calls by
        // 2. Each step uses a new name because setObjectName emits only when the name changes.
        connections << connect(&sender, &QObject::objectNameChanged, [&] { ++calls; })
                    << connect(&sender, &QObject::objectNameChanged, [&] { ++calls; });
        QCOMPARE(connections.count(), 2);
        sender.setObjectName("a");
        QCOMPARE(calls, 2);
        connections.clear();
        QCOMPARE(connections.count(), 0);
        sender.setObjectName("b");
        QCOMPARE(calls, 2);
        // After clear() the helper can be filled again.
        connections << connect(&sender, &QObject::objectNameChanged, [&] { ++calls; });
        sender.setObjectName("c");
        QCOMPARE(calls, 3);
    }
    // The holder went: its connections went with it.
    sender.setObjectName("d");
    QCOMPARE(calls, 3);
}

void TestToolkitWidgets::clearLayout_data()
{
    QTest::addColumn<bool>("keepWidgets");
    QTest::newRow("delete") << false;
    QTest::newRow("keep") << true;
}

void TestToolkitWidgets::clearLayout()
{
    QFETCH(bool, keepWidgets);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // A QPointer turns null when its object is destroyed, so isNull() tells a deleted label from a
    // kept one.
    QPointer<QLabel> loading = new QLabel("loading");
    layout->addWidget(loading);
    auto *inner = new QHBoxLayout;
    QPointer<QLabel> nested = new QLabel("nested");
    inner->addWidget(nested);
    layout->addLayout(inner);
    // The stretch adds a spacer item, so the layout holds all three kinds: a widget, a nested
    // layout and a spacer.
    layout->addStretch();
    window.show();

    UIHelper::ClearLayout(layout, keepWidgets);
    QCOMPARE(layout->count(), 0);
    // No event loop runs after the call, so the labels must be deleted at once; deleteLater()
    // would leave them alive here.
    QCOMPARE(loading.isNull(), !keepWidgets);
    QCOMPARE(nested.isNull(), !keepWidgets);
    if (keepWidgets)
        QVERIFY(!loading->isVisible() && !nested->isVisible());
    // A null layout has to be accepted; the check is simply that the call returns.
    UIHelper::ClearLayout(nullptr, false);
}

void TestToolkitWidgets::insertToWidget()
{
    QWidget window;
    auto *child = new QLabel("editor");
    UIHelper::InsertToWidget(&window, child, 16);
    // The window starts without a layout, so the first call has to create one. The second call
    // must add to that layout rather than replace it, hence the count of 2.
    QVERIFY(window.layout());
    QCOMPARE(child->parentWidget(), &window);
    QCOMPARE(window.layout()->contentsMargins(), QMargins(16, 16, 16, 16));
    auto *second = new QLabel("second");
    UIHelper::InsertToWidget(&window, second, 0, Qt::AlignLeft);
    QCOMPARE(window.layout()->count(), 2);
}

void TestToolkitWidgets::scrollViewer()
{
    KScrollViewer viewer(Qt::Horizontal);
    QPointer<QLabel> a = new QLabel("a");
    auto *b = new QLabel("b");
    viewer.addWidget(a);
    viewer.addWidget(b);
    viewer.setBackgroundAndBorder("transparent", 1, "#999999");
    viewer.setItemAlignment(Qt::AlignLeft);
    QCOMPARE(viewer.count(), 2);
    QCOMPARE(viewer.widgetAt(1), b);
    QVERIFY(viewer.getScrollArea());
    QVERIFY(viewer.getScrollArea()->widget()->isAncestorOf(a));
    viewer.removeWidget(b);
    QCOMPARE(viewer.count(), 1);
    // A removed widget has no parent any more and belongs to the caller, which is why the test
    // deletes it.
    QVERIFY(!b->parent());
    delete b;
    viewer.setTransparentBackground();
    // An index past the end gives null.
    QCOMPARE(viewer.widgetAt(5), nullptr);
}

void TestToolkitWidgets::holderFedFromAnotherThread()
{
    ImageHolder holder;
    // The viewer is declared after the holder and so is destroyed before it.
    ImageHolderViewer viewer(&holder);
    viewer.resize(40, 40);
    QVERIFY(viewer.image().isNull());
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // setImage runs on the producer thread while the viewer lives on this one. The captured locals
    // stay valid because the thread is waited for.
    std::unique_ptr<QThread> producer(QThread::create([&] { holder.setImage(picture); }));
    producer->start();
    QVERIFY(producer->wait(5000));
    // The thread has ended, but the viewer may learn of the image only through the event loop, so
    // the check is retried while events run.
    QTRY_COMPARE(viewer.image().pixel(0, 0), qRgb(255, 0, 0));
    // A square 8x8 picture scales by 5 and fills the 40x40 viewer with no margin.
    QCOMPARE(viewer.imageRect(), QRect(0, 0, 40, 40));
    holder.clear();
    QTRY_VERIFY(viewer.image().isNull());
}

void TestToolkitWidgets::textWithOutline()
{
    QImage canvas(60, 30, QImage::Format_RGB32);
    // Gray is neither text nor outline colour, so a pure black or white pixel can only come from
    // the drawing.
    canvas.fill(Qt::gray);
    QPainter painter(&canvas);
    painter.setPen(Qt::green);
    KXUI::drawTextWithOutline(painter, "88", QRect(0, 0, 60, 30), Qt::black, Qt::white,
                              QTextOption(Qt::AlignCenter), 1);
    // The helper must put back the caller's pen after drawing with its own colours.
    QCOMPARE(painter.pen().color(), QColor(Qt::green));
    painter.end();
    // Smoothed edges give blended colours, so one exact pixel of each colour is enough.
    bool black = false, white = false;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            black = black || canvas.pixel(x, y) == qRgb(0, 0, 0);
            white = white || canvas.pixel(x, y) == qRgb(255, 255, 255);
        }
    QVERIFY(black && white);
}

void TestToolkitWidgets::changeBackground()
{
    QWidget widget;
    UIHelper::ChangeBackground(&widget, "#159");
    QVERIFY(widget.autoFillBackground());
    // The short form doubles each digit: #159 is #115599.
    QCOMPARE(widget.palette().color(QPalette::Window), QColor("#115599"));
    // Eight digits start with alpha, so EE is the opacity and the rest is white.
    UIHelper::ChangeBackground(&widget, "#EEFFFFFF");
    QCOMPARE(widget.palette().color(QPalette::Window).alpha(), 0xEE);
    // The earlier calls switched filling on, so this shows that "transparent" switches it off
    // again.
    UIHelper::ChangeBackground(&widget, "transparent");
    QVERIFY(!widget.autoFillBackground());
}

QTEST_MAIN(TestToolkitWidgets)
#include "tst_toolkitwidgets.moc"
