/*
 * Stores one graph row's arguments unchanged and unchecked; smoothed starts out empty.
 */
#include "graphicdata.h"

GraphicData::GraphicData(const QString &name, const QList<int> &values, int min, int max,
                         const QString &suffix, const QColor &color)
    : name(name), values(values), suffix(suffix), min(min), max(max), color(color)
{ }
