#pragma once

#include <QColor>
#include <QList>
#include <QString>

// One graph row of the analysis views: a value per frame over a fixed range. The tab that
// builds the rows owns them; the emotions panel only reads them and fills the smoothed cache.
struct GraphicData
{
    // Marks a frame without a value (no face found).
    static constexpr int gap = -32768;

    GraphicData(const QString &name, const QList<int> &values, int min, int max,
                const QString &suffix, const QColor &color);

    QString name;
    QList<int> values;
    // Empty until the panel fills it; emptied when the smoothing window changes.
    QList<int> smoothed;
    QString suffix;
    int min = 0;
    int max = 100;
    QColor color = QColor(0x11, 0x55, 0x99);
};
