/*
 * Tests the row of six buttons in ControlPanel: their layout, tool tips, the signal behind each
 * button and the repeating of held step buttons. Buttons are identified by position from left to
 * right, and a set of spies, one per signal name, shows both that the right signal came and that
 * no other did. The expected tool tips are Russian, the language initTestCase sets, so a test that
 * switches it has to switch back.
 */
#include "controlpanel.h"
#include "languagecontext.h"

#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestControlPanel final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonsInLayoutOrder();
    void clickEmits_data();
    void clickEmits();
    void heldStepButtonRepeats_data();
    void heldStepButtonRepeats();
    void disabledPanelEmitsNothing();
    void stopComesOnlyFromOutside();
    void textButton();
    void toolTipsFollowLanguage();
    void screenshot();

private:
    // The panel's buttons left to right.
    static QList<QPushButton *> buttons(const ControlPanel &panel);
    // Every signal of the panel, by name.
    static QMap<QString, int> emitted(const QList<QSignalSpy *> &spies);
};

namespace {
// The order ties names to spies: spyAll() creates the spies in this order, and emitted() looks up
// the name by the same index.
const QStringList signalNames { "prev", "next",           "play",        "pause",
                                "stop", "startSelection", "endSelection" };

// Builds the signatures at run time, for which QSignalSpy needs the form the SIGNAL macro
// produces: a leading "2" and the parameter list, so "play" becomes "2play()". It fits signals
// without parameters only. The spies are children of owner, so they are still freed if a failed
// check leaves the test before qDeleteAll.
QList<QSignalSpy *> spyAll(ControlPanel *panel, QObject *owner)
{
    QList<QSignalSpy *> spies;
    for (const QString &name : signalNames) {
        const QByteArray signature = "2" + name.toLatin1() + "()";
        auto *spy = new QSignalSpy(panel, signature.constData());
        spy->setParent(owner);
        spies.append(spy);
    }
    return spies;
}
} // namespace

void TestControlPanel::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
}

// Sorting by x works only after the layout has placed the buttons, so callers show the panel and
// wait for it first.
QList<QPushButton *> TestControlPanel::buttons(const ControlPanel &panel)
{
    QList<QPushButton *> list = panel.findChildren<QPushButton *>();
    std::sort(list.begin(), list.end(),
              [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    return list;
}

// Signals that never fired are left out. Comparing with a map of one entry thus also proves that
// all the others stayed silent.
QMap<QString, int> TestControlPanel::emitted(const QList<QSignalSpy *> &spies)
{
    QMap<QString, int> counts;
    for (int i = 0; i < spies.size(); ++i)
        if (spies.at(i)->count() > 0)
            counts.insert(signalNames.at(i), spies.at(i)->count());
    return counts;
}

void TestControlPanel::buttonsInLayoutOrder()
{
    ControlPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<QPushButton *> list = buttons(panel);
    QCOMPARE(list.size(), 6);
    for (QPushButton *button : list) {
        QVERIFY(button->isFlat());
        QVERIFY(button->isEnabled());
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->iconSize(), QSize(24, 24));
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(button->parentWidget(), &panel);
    }
    // No spacing between neighbours, a 20 pixel gap between the three groups.
    const auto gap = [&](int left) {
        // Measures from the right edge of one button to the left edge of the next, so with six
        // buttons left may run from 0 to 4.
        return list.at(left + 1)->x() - (list.at(left)->x() + list.at(left)->width());
    };
    QCOMPARE(gap(0), 0);
    QCOMPARE(gap(1), 20);
    QCOMPARE(gap(2), 0);
    QCOMPARE(gap(3), 20);
    QCOMPARE(gap(4), 0);
    QCOMPARE(list.first()->x(), 0);
}

void TestControlPanel::clickEmits_data()
{
    // Index from the left as returned by buttons(), not the order of creation.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<bool>("autoRepeat");
    QTest::newRow("play") << 0 << "play" << QString::fromUtf8("Проиграть видео") << false;
    QTest::newRow("pause") << 1 << "pause" << QString::fromUtf8("Пауза") << false;
    QTest::newRow("previous") << 2 << "prev" << QString::fromUtf8("Предыдущий кадр") << true;
    QTest::newRow("next") << 3 << "next" << QString::fromUtf8("Следующий кадр") << true;
    QTest::newRow("start of selection")
        << 4 << "startSelection" << QString::fromUtf8("Задать текущий кадр как начало выделения")
        << false;
    QTest::newRow("end of selection")
        << 5 << "endSelection" << QString::fromUtf8("Задать текущий кадр как конец выделения")
        << false;
}

void TestControlPanel::clickEmits()
{
    QFETCH(int, button);
    QFETCH(QString, signal);
    QFETCH(QString, toolTip);
    QFETCH(bool, autoRepeat);
    ControlPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QPushButton *target = buttons(panel).at(button);
    QCOMPARE(target->toolTip(), toolTip);
    QCOMPARE(target->autoRepeat(), autoRepeat);
    const QList<QSignalSpy *> spies = spyAll(&panel, this);
    // Clicking twice and expecting exactly 2 also shows that a quick click on a repeating button
    // does not count more than once.
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::mouseClick(target, Qt::LeftButton);
    QCOMPARE(emitted(spies), (QMap<QString, int> { { signal, 2 } }));
    qDeleteAll(spies);
}

void TestControlPanel::heldStepButtonRepeats_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<bool>("repeats");
    QTest::newRow("next") << 3 << "next" << true;
    QTest::newRow("previous") << 2 << "prev" << true;
    QTest::newRow("play") << 0 << "play" << false;
}

void TestControlPanel::heldStepButtonRepeats()
{
    QFETCH(int, button);
    QFETCH(QString, signal);
    QFETCH(bool, repeats);
    ControlPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QPushButton *target = buttons(panel).at(button);
    const QList<QSignalSpy *> spies = spyAll(&panel, this);
    QSignalSpy *spy = spies.at(signalNames.indexOf(signal));
    // A repeating button already emits clicks while it is held down; an ordinary one emits its
    // single click on release.
    QTest::mousePress(target, Qt::LeftButton);
    // Well past the repeat delay and several repeat intervals.
    QTest::qWait(target->autoRepeatDelay() + 4 * target->autoRepeatInterval());
    QTest::mouseRelease(target, Qt::LeftButton);
    // The number of repeats depends on timer accuracy, so only a lower bound is checked. Without
    // repeating, the count is exactly 1.
    if (repeats)
        QVERIFY2(spy->count() >= 2, qPrintable(QString::number(spy->count())));
    else
        QCOMPARE(spy->count(), 1);
    QCOMPARE(emitted(spies).size(), 1);
    qDeleteAll(spies);
}

void TestControlPanel::disabledPanelEmitsNothing()
{
    ControlPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QList<QSignalSpy *> spies = spyAll(&panel, this);
    panel.setEnabled(false);
    for (QPushButton *button : buttons(panel)) {
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QVERIFY(emitted(spies).isEmpty());
    // The same clicks on the enabled panel prove that the spies and clicks do work, so the empty
    // result above means something. Six of the seven signals arrive, as no button emits stop.
    panel.setEnabled(true);
    for (QPushButton *button : buttons(panel))
        QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(emitted(spies).size(), 6);
    QVERIFY(!emitted(spies).contains("stop"));
    qDeleteAll(spies);
}

// The signal exists for code outside the panel to emit; this shows that it can be emitted that way
// and reaches a listener.
void TestControlPanel::stopComesOnlyFromOutside()
{
    ControlPanel panel;
    QSignalSpy stop(&panel, &ControlPanel::stop);
    emit panel.stop();
    QCOMPARE(stop.count(), 1);
}

void TestControlPanel::textButton()
{
    // addButton() is called without a panel and returns a button without a parent, so the test has
    // to own it. An ordinary string becomes the button's text, while the resource path used
    // further down becomes an icon and leaves the text empty.
    QScopedPointer<QPushButton> text(ControlPanel::addButton("Play", "tip"));
    QVERIFY(!text->parent());
    QCOMPARE(text->text(), QString("Play"));
    QVERIFY(text->icon().isNull());
    QCOMPARE(text->toolTip(), QString("tip"));
    QVERIFY(text->isFlat());
    QCOMPARE(text->cursor().shape(), Qt::PointingHandCursor);

    QScopedPointer<QPushButton> icon(ControlPanel::addButton(":/icons/play.svg", "tip"));
    QVERIFY(icon->text().isEmpty());
    QVERIFY(!icon->icon().isNull());
    QCOMPARE(icon->iconSize(), QSize(24, 24));
}

void TestControlPanel::toolTipsFollowLanguage()
{
    QVERIFY(LanguageContext::setLanguage("en_US"));
    ControlPanel panel;
    QStringList tips;
    // The order does not matter here, so the panel need not be shown.
    for (QPushButton *button : panel.findChildren<QPushButton *>())
        tips << button->toolTip();
    // Switched back before the checks, because a failing QVERIFY returns at once and would leave
    // English set for tests that expect Russian tool tips.
    QVERIFY(LanguageContext::setLanguage("ru_RU"));
    QVERIFY(tips.contains("Pause"));
    QVERIFY(tips.contains("Next frame"));
}

void TestControlPanel::screenshot()
{
    QDir().mkpath(SORVEX_SCREENSHOT_DIR);
    ControlPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Gives the exposed window a moment to finish painting before it is grabbed.
    QTest::qWait(50);
    const QString file = QString(SORVEX_SCREENSHOT_DIR) + "/controlpanel.png";
    QVERIFY(panel.grab().save(file));
    qInfo("screenshot %s", qPrintable(file));
}

QTEST_MAIN(TestControlPanel)
#include "tst_controlpanel.moc"
