#pragma once

#include <QColor>
#include <QList>
#include <QVector>
#include <QWidget>

class QGridLayout;
class QProgressBar;

// A list of titled percentage bars, one per row.
//
// Threading: GUI thread.
class ProgressBarTable : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBarTable(QWidget *parent = nullptr);

    void addRow(const QString &title, const QString &tooltip, const QColor &colour);
    QList<QProgressBar *> bars() const { return m_bars; }

public slots:
    // Bar i gets value i, for as many as both have; the rest stay as they are.
    void setDataList(QList<int> values);
    void setDataVector(QVector<int> values);

private:
    QGridLayout *m_layout = nullptr;
    QList<QProgressBar *> m_bars;
};
