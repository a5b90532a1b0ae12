#include "afechart.h"

#include "emotionvocabulary.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QValueAxis>

using namespace QtCharts;

namespace {
const std::array<QColor, emotionCount> &barColors()
{
    // Indexed by emotion number, so the order must follow the vocabulary.
    static const std::array<QColor, emotionCount> colors { angerColor,   disgustColor,
                                                           fearColor,    happinessColor,
                                                           sadnessColor, surpriseColor };
    return colors;
}
} // namespace

AfeChart::AfeChart(QGraphicsItem *parent) : QChart(parent)
{
    auto *series = new QBarSeries(this);
    for (int emotion = 0; emotion < emotionCount; ++emotion) {
        auto *set = new QBarSet(emotionDisplayName(emotion), series);
        set->setColor(barColors()[emotion]);
        set->append(0);
        series->append(set);
        m_sets.append(set);
    }
    // The six bars share the whole plot width, so each stands over its sixth of it, where
    // the tab puts the emotion's name.
    series->setBarWidth(1.0);
    addSeries(series);

    auto *axis = new QValueAxis(this);
    axis->setRange(0, 100);
    addAxis(axis, Qt::AlignLeft);
    series->attachAxis(axis);

    legend()->hide();
    setContentsMargins(0, 0, 0, 0);
}

AfeChart::~AfeChart() = default;

void AfeChart::setValues(QList<int> values)
{
    while (values.size() < emotionCount)
        values.append(0);
    for (int emotion = 0; emotion < emotionCount; ++emotion)
        m_sets.at(emotion)->replace(0, values.at(emotion));
    update();
}

QBarSet *AfeChart::barSet(int emotion) const
{
    // Gives null for a number outside the list.
    return m_sets.value(emotion, nullptr);
}
