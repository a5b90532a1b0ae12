#pragma once

#include <QList>
#include <QtCharts/QChart>

QT_CHARTS_BEGIN_NAMESPACE
class QPieSlice;
QT_CHARTS_END_NAMESPACE

// Pie of the emotion averages over the selected interval; each slice is labelled with its
// share in whole percent once the first interval arrives (the emotion names until then).
//
// Threading: GUI thread.
class IntervalPieChart : public QtCharts::QChart
{
    Q_OBJECT

public:
    explicit IntervalPieChart(QGraphicsItem *parent = nullptr);
    ~IntervalPieChart() override;

    // data[i] holds the values of emotion i (anger first) over the interval. Fewer than six
    // lists change nothing; the first empty list ends the update, so it and every later
    // slice keep their values and labels.
    void setData(QList<QList<int>> data);

    // The slice of emotion i, for the views and tests that read the chart back.
    QtCharts::QPieSlice *slice(int emotion) const;

private:
    QList<QtCharts::QPieSlice *> m_slices;
};
