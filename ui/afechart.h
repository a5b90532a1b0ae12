#pragma once

#include <QList>
#include <QtCharts/QChart>

QT_CHARTS_BEGIN_NAMESPACE
class QBarSet;
QT_CHARTS_END_NAMESPACE

// Bar chart of the six emotion values at the selected frame, one bar per emotion in the
// vocabulary's order, on a fixed 0..100 scale.
//
// Threading: GUI thread.
class AfeChart : public QtCharts::QChart
{
    Q_OBJECT

public:
    explicit AfeChart(QGraphicsItem *parent = nullptr);
    ~AfeChart() override;

    // values[i] is emotion i (anger first); missing values count as 0, extra ones are ignored.
    void setValues(QList<int> values);

    // The bar set of emotion i, for the views and tests that read the chart back.
    QtCharts::QBarSet *barSet(int emotion) const;

private:
    QList<QtCharts::QBarSet *> m_sets;
};
