#include "intervalpiechart.h"

#include "emotionvocabulary.h"

#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

using namespace QtCharts;

namespace {
// A pie cannot draw a negative share, so a mean below zero counts as no share at all.
int meanOf(const QList<int> &values)
{
    qint64 sum = 0;
    for (int value : values)
        sum += value;
    return qMax<qint64>(0, sum / values.size());
}
} // namespace

IntervalPieChart::IntervalPieChart(QGraphicsItem *parent) : QChart(parent)
{
    auto *series = new QPieSeries(this);
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        auto *slice = new QPieSlice(emotionDisplayName(emotion), 0, series);
        slice->setColor(emotionColors[emotion]);
        series->append(slice);
        m_slices.append(slice);
    }
    series->setLabelsVisible(true);
    addSeries(series);
    legend()->hide();
    setContentsMargins(0, 0, 0, 0);
}

IntervalPieChart::~IntervalPieChart() = default;

void IntervalPieChart::setData(QList<QList<int>> data)
{
    if (data.size() < m_slices.size())
        return;
    QList<int> means;
    qint64 total = 0;
    for (int i = 0; i < m_slices.size() && !data.at(i).isEmpty(); ++i) {
        const int mean = meanOf(data.at(i));
        m_slices.at(i)->setValue(mean);
        means.append(mean);
        total += mean;
    }
    // An interval whose averages are all zero has no shares: every updated slice shows 0%.
    for (int i = 0; i < means.size(); ++i) {
        const qint64 share = total > 0 ? qint64(means.at(i)) * 100 / total : 0;
        m_slices.at(i)->setLabel(QString::number(share) + QLatin1Char('%'));
    }
}

QPieSlice *IntervalPieChart::slice(int emotion) const
{
    return m_slices.value(emotion, nullptr);
}
