#pragma once

#include "slidingrenderer.h"

#include <QPoint>
#include <QSize>
#include <QVector>

// Gaze heat map ("X_px", "Y_px"): a soft dark disc per recent point, each as dark as the
// densest 100-pixel cell allows, so the places where the gaze dwelt turn black.
// Threading as SlidingRenderer.
class ShadowMapRenderer : public SlidingRenderer
{
    Q_OBJECT

public:
    static constexpr int cellSize = 100;
    static constexpr int discRadius = 50;

    ShadowMapRenderer(NumericTableCSV *table, int frameCount, QObject *parent = nullptr);

    void render(QImage *image, int row) override;

    // The points sorted into the 100-pixel cells of an image of that size (index column +
    // row * columns); points whose cell lies outside the grid are left out.
    static QVector<QVector<QPoint>> gridCells(const QVector<QPoint> &points, const QSize &size);
    // The disc alpha for the largest cell count; 0 when no point lies on the grid.
    static int discAlpha(int maxCount);
};
