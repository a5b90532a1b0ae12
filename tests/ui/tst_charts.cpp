/*
 * Checks the values, colours and labels of two charts over six emotions, AfeChart with one bar per
 * emotion and IntervalPieChart with one slice per emotion. A small table filled in initTestCase
 * supplies the intervals: interval() cuts rows out of it as one list per emotion, and setData()
 * turns those lists into truncated means and percentage labels. Most expectations are worked out
 * by hand from that table, so changing a row changes them too. The last test saves images of both
 * charts in two languages.
 */
#include "afechart.h"
#include "emotionvocabulary.h"
#include "intervalpiechart.h"
#include "languagecontext.h"
#include "numerictablecsv.h"

#include <QDir>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSlice>
#include <QtTest>

using namespace QtCharts;

// The test data travels through QVariant between addColumn and QFETCH, which requires both list
// types to be registered as metatypes.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(QList<QList<int>>)

class TestCharts final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void barsStartEmptyInEmotionOrder();
    void barValues_data();
    void barValues();
    void sliceColoursAndNames();
    void intervalShares_data();
    void intervalShares();
    void emptyListStopsTheUpdate();
    void emptyIntervalKeepsSlices();
    void allZeroIntervalShowsZeroShares();
    void screenshots();

private:
    // The six emotion columns of rows first..last of the table, in emotion order.
    QList<QList<int>> interval(int first, int last) const;
    static QStringList labels(const IntervalPieChart &chart);
    static QList<int> sliceValues(const IntervalPieChart &chart);

    // Filled once and only read afterwards. The data functions may use it as well, because QtTest
    // runs initTestCase before them.
    NumericTableCSV m_table;
};

void TestCharts::initTestCase()
{
    QVERIFY(LanguageContext::setLanguage("en_US"));
    // Five frames of emotion percentages, anger..surprise per row.
    const QList<QList<int>> rows { { 40, 0, 0, 20, 0, 0 },
                                   { 20, 10, 0, 60, 0, 0 },
                                   { 30, 10, 0, 70, 0, 5 },
                                   { 0, 0, 0, 0, 0, 0 },
                                   { 0, 0, 0, 0, 0, 0 } };
    // The headers come first and in emotion order, as the values are then addressed by column key
    // rather than by position.
    m_table.setHeaders(QStringList(emotionKeys.begin(), emotionKeys.end()));
    for (int row = 0; row < rows.size(); ++row)
        for (int emotion = 0; emotion < emotionCount; ++emotion)
            QVERIFY(m_table.setValue(row, emotionKeys[emotion], rows[row][emotion]));
}

// Returns one list per emotion even when there are no rows: interval(3, 2) gives six empty lists,
// while interval(1, 1) gives {20}, {10}, {0}, {60}, {0}, {0}. Values are cut to whole numbers.
QList<QList<int>> TestCharts::interval(int first, int last) const
{
    QList<QList<int>> data;
    for (const QString &key : emotionKeys) {
        QList<int> values;
        if (first <= last)
            for (double value : m_table.doubleValuesAt(key, first, last))
                values.append(int(value));
        data.append(values);
    }
    return data;
}

QStringList TestCharts::labels(const IntervalPieChart &chart)
{
    QStringList list;
    for (int emotion = 0; emotion < emotionCount; ++emotion)
        list << chart.slice(emotion)->label();
    return list;
}

QList<int> TestCharts::sliceValues(const IntervalPieChart &chart)
{
    QList<int> list;
    for (int emotion = 0; emotion < emotionCount; ++emotion)
        list << int(chart.slice(emotion)->value());
    return list;
}

void TestCharts::barsStartEmptyInEmotionOrder()
{
    AfeChart chart;
    // Written out here instead of taken from emotionColors, so that a changed palette or a swapped
    // order is noticed.
    const QList<QColor> colours { QColor(0xff3300), QColor(0x88cc11), QColor(0x113377),
                                  QColor(0xffdd00), QColor(0x00aaee), QColor(0xcc22cc) };
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        QBarSet *set = chart.barSet(emotion);
        QVERIFY(set);
        QCOMPARE(set->count(), 1);
        QCOMPARE(set->at(0), 0.0);
        QCOMPARE(set->color(), colours.at(emotion));
        QCOMPARE(set->label(), emotionDisplayName(emotion));
        QVERIFY(!set->label().isEmpty());
    }
    // The first index past the end and a negative one both have to give null rather than a bar
    // set.
    QVERIFY(!chart.barSet(emotionCount));
    QVERIFY(!chart.barSet(-1));
    QVERIFY(!chart.legend()->isVisible());
}

// A short list is filled up with zeros, and values beyond the sixth are dropped.
void TestCharts::barValues_data()
{
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QList<int>>("bars");
    QTest::newRow("three values") << QList<int> { 10, 20, 30 }
                                  << QList<int> { 10, 20, 30, 0, 0, 0 };
    QTest::newRow("six values") << QList<int> { 1, 2, 3, 4, 5, 6 }
                                << QList<int> { 1, 2, 3, 4, 5, 6 };
    QTest::newRow("seventh ignored")
        << QList<int> { 1, 2, 3, 4, 5, 6, 99 } << QList<int> { 1, 2, 3, 4, 5, 6 };
    QTest::newRow("empty") << QList<int>() << QList<int> { 0, 0, 0, 0, 0, 0 };
}

void TestCharts::barValues()
{
    QFETCH(QList<int>, values);
    QFETCH(QList<int>, bars);
    AfeChart chart;
    // Starting from 50 everywhere exposes bars that the second call fails to reset: with three
    // values the last three must fall to 0. The count of 1 checked below shows that values are
    // replaced, not appended.
    chart.setValues({ 50, 50, 50, 50, 50, 50 });
    chart.setValues(values);
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        QCOMPARE(chart.barSet(emotion)->count(), 1);
        QCOMPARE(int(chart.barSet(emotion)->at(0)), bars.at(emotion));
    }
}

void TestCharts::sliceColoursAndNames()
{
    IntervalPieChart chart;
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        QPieSlice *slice = chart.slice(emotion);
        QVERIFY(slice);
        // Before any interval is set, a slice carries the emotion's name and the value 0;
        // percentages replace the names later.
        QCOMPARE(slice->color(), emotionColors[emotion]);
        QCOMPARE(slice->label(), emotionDisplayName(emotion));
        QCOMPARE(slice->value(), 0.0);
        QVERIFY(slice->isLabelVisible());
    }
    QVERIFY(!chart.slice(emotionCount));
    QVERIFY(!chart.legend()->isVisible());
}

void TestCharts::intervalShares_data()
{
    QTest::addColumn<QList<QList<int>>>("data");
    QTest::addColumn<QList<int>>("means");
    QTest::addColumn<QStringList>("labels");
    // The means are 90/3 = 30, 20/3 cut to 6, 150/3 = 50 and 5/3 cut to 1. The shares are taken
    // from their sum 87 and cut again: 30/87 gives 34%, 6/87 gives 6%, 50/87 gives 57%, 1/87 gives
    // 1%. The labels therefore need not add up to 100%.
    QTest::newRow("table rows 0..2") << interval(0, 2) << QList<int> { 30, 6, 0, 50, 0, 1 }
                                     << QStringList { "34%", "6%", "0%", "57%", "0%", "1%" };
    // The sum is 90, and 60/90 = 66.7% must show as 66%, which tells truncating from rounding.
    QTest::newRow("table row 1") << interval(1, 1) << QList<int> { 20, 10, 0, 60, 0, 0 }
                                 << QStringList { "22%", "11%", "0%", "66%", "0%", "0%" };
    QTest::newRow("sum 100") << QList<QList<int>> { { 30 }, { 10 }, { 0 }, { 60 }, { 0 }, { 0 } }
                             << QList<int> { 30, 10, 0, 60, 0, 0 }
                             << QStringList { "30%", "10%", "0%", "60%", "0%", "0%" };
    // The means 1.5 and 3.5 become 1 and 3 before the total is formed, so it is 14 and the first
    // share is 1/14, or 7%. With unrounded means the total would be 15 and the share 10%.
    QTest::newRow("means truncate")
        << QList<QList<int>> { { 1, 2 }, { 3, 4 }, { 5 }, { 5 }, { 0 }, { 0 } }
        << QList<int> { 1, 3, 5, 5, 0, 0 } << QStringList { "7%", "21%", "35%", "35%", "0%", "0%" };
    // The -40 enters the total as 0. The total is then 100 and the two other shares are 50% each,
    // instead of being measured against 60.
    QTest::newRow("negative counts as none")
        << QList<QList<int>> { { -40 }, { 50 }, { 50 }, { 0 }, { 0 }, { 0 } }
        << QList<int> { 0, 50, 50, 0, 0, 0 }
        << QStringList { "0%", "50%", "50%", "0%", "0%", "0%" };
}

void TestCharts::intervalShares()
{
    QFETCH(QList<QList<int>>, data);
    QFETCH(QList<int>, means);
    QFETCH(QStringList, labels);
    IntervalPieChart chart;
    chart.setData(data);
    QCOMPARE(sliceValues(chart), means);
    // The class name is needed because the fetched local variable "labels" hides the static
    // function.
    QCOMPARE(TestCharts::labels(chart), labels);
    for (int emotion = 0; emotion < emotionCount; ++emotion)
        QCOMPARE(chart.slice(emotion)->color(), emotionColors[emotion]);
}

// setData() works through the emotions in order and stops at the first empty list. In the first
// call three ones give a total of 3 and 33% each; the two nines after the gap count neither as
// slices nor in the total. Slices behind the gap keep value and label, here still the names.
void TestCharts::emptyListStopsTheUpdate()
{
    IntervalPieChart chart;
    const QStringList names = labels(chart);
    chart.setData({ { 1 }, { 1 }, { 1 }, {}, { 9 }, { 9 } });
    QCOMPARE(sliceValues(chart), (QList<int> { 1, 1, 1, 0, 0, 0 }));
    QCOMPARE(labels(chart), (QStringList { "33%", "33%", "33%" } + names.mid(3)));

    // The first two computed from their own total; the rest keep the earlier interval.
    chart.setData({ { 10 }, { 30 }, {}, { 50 }, { 50 }, { 50 } });
    // 10 and 30 make a total of 40, hence 25% and 75%. The third slice still shows 1 and 33% from
    // the call before, so the labels on display can belong to different intervals.
    QCOMPARE(sliceValues(chart), (QList<int> { 10, 30, 1, 0, 0, 0 }));
    QCOMPARE(labels(chart), (QStringList { "25%", "75%", "33%" } + names.mid(3)));

    // Five lists are not an interval of six emotions.
    chart.setData({ { 90 }, { 90 }, { 90 }, { 90 }, { 90 } });
    QCOMPARE(sliceValues(chart), (QList<int> { 10, 30, 1, 0, 0, 0 }));
}

void TestCharts::emptyIntervalKeepsSlices()
{
    IntervalPieChart chart;
    chart.setData(interval(0, 2));
    const QStringList before = labels(chart);
    // Six empty lists stop the update at the very first slice, so the whole earlier interval
    // stays.
    chart.setData(interval(3, 2));
    chart.setData(interval(10, 12)); // past the table's rows
    QCOMPARE(labels(chart), before);
    QCOMPARE(sliceValues(chart), (QList<int> { 30, 6, 0, 50, 0, 1 }));
}

// Rows 3 and 4 exist but hold zeros, which differs from an empty interval: the slices are updated,
// and a total of 0 has to give 0% instead of a division by zero.
void TestCharts::allZeroIntervalShowsZeroShares()
{
    IntervalPieChart chart;
    chart.setData(interval(0, 2));
    chart.setData(interval(3, 4));
    QCOMPARE(sliceValues(chart), (QList<int> { 0, 0, 0, 0, 0, 0 }));
    QCOMPARE(labels(chart), (QStringList { "0%", "0%", "0%", "0%", "0%", "0%" }));
}

void TestCharts::screenshots()
{
    QDir().mkpath(SORVEX_SCREENSHOT_DIR);
    for (const QString &language : { QString("ru_RU"), QString("en_US") }) {
        QVERIFY(LanguageContext::setLanguage(language));
        // Allocated on the heap because QChartView takes ownership of its chart; the local view
        // deletes it at the end of each round.
        auto *bars = new AfeChart;
        bars->setValues({ 35, 10, 5, 80, 20, 45 });
        QChartView barView(bars);
        barView.resize(360, 240);
        barView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&barView));
        QTest::qWait(50);
        const QString barFile = QString(SORVEX_SCREENSHOT_DIR) + "/afechart-" + language + ".png";
        QVERIFY(barView.grab().save(barFile));
        qInfo("screenshot %s", qPrintable(barFile));

        auto *pie = new IntervalPieChart;
        QChartView pieView(pie);
        pieView.setRenderHint(QPainter::Antialiasing);
        pieView.resize(360, 300);
        pieView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pieView));
        QTest::qWait(50);
        // Taken before setData(), so this image shows the emotion names; the later one shows the
        // percentages.
        const QString namesFile =
            QString(SORVEX_SCREENSHOT_DIR) + "/intervalpiechart-names-" + language + ".png";
        QVERIFY(pieView.grab().save(namesFile));
        pie->setData(interval(0, 2));
        QTest::qWait(50);
        const QString pieFile =
            QString(SORVEX_SCREENSHOT_DIR) + "/intervalpiechart-" + language + ".png";
        QVERIFY(pieView.grab().save(pieFile));
        qInfo("screenshot %s", qPrintable(pieFile));
    }
    // The language applies to the whole process, so the English set by initTestCase is restored
    // for whatever runs next.
    QVERIFY(LanguageContext::setLanguage("en_US"));
}

QTEST_MAIN(TestCharts)
#include "tst_charts.moc"
