#pragma once

#include "analyticsrenderer.h"

// Draws the 68 landmarks ("x0".."x67", "y0".."y67") of a results-table row.
// Threading as AnalyticsRenderer.
class FacePointsRenderer : public AnalyticsRenderer
{
    Q_OBJECT

public:
    static constexpr int pointCount = 68;

    FacePointsRenderer(NumericTableCSV *table, QObject *parent = nullptr);

    void render(QImage *image, int row) override;
};
