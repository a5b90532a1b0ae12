/*
 * Shows a column of titled percentage bars. addRow appends a bar to m_bars, and setDataList later
 * fills the bars by position, so values must come in the order the rows were added.
 */
#include "progressbartable.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

ProgressBarTable::ProgressBarTable(QWidget *parent)
    : QWidget(parent), m_layout(new QGridLayout(this))
{
    m_layout->setColumnStretch(1, 100);
}

void ProgressBarTable::addRow(const QString &title, const QString &tooltip, const QColor &colour)
{
    auto *label = new QLabel(title, this);
    if (!tooltip.isEmpty())
        label->setToolTip(tooltip);
    auto *bar = new QProgressBar(this);
    bar->setStyleSheet(QStringLiteral("QProgressBar { background-color: #FFF; border: 1px solid "
                                      "#999; } QProgressBar::chunk { background-color: ") +
                       colour.name() + QStringLiteral("}"));
    bar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    bar->setFormat(QStringLiteral(" %p%"));
    m_bars << bar;
    // An empty grid already counts one row, so the first bar lands in row 1; value positions
    // follow m_bars, not grid rows.
    const int row = m_layout->rowCount();
    m_layout->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addWidget(bar, row, 1);
}

void ProgressBarTable::setDataList(QList<int> values)
{
    // Surplus values are ignored and bars without a value keep theirs. QProgressBar also ignores a
    // value outside its range, 0 to 100 by default.
    const int count = qMin(values.size(), m_bars.size());
    for (int i = 0; i < count; ++i)
        m_bars.at(i)->setValue(values.at(i));
}

void ProgressBarTable::setDataVector(QVector<int> values)
{
    setDataList(values.toList());
}
