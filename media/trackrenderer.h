#pragma once

#include "slidingrenderer.h"

// Gaze trail ("X_px", "Y_px"): red segments between successive points, opaque at the
// newest and fading toward the oldest. Threading as SlidingRenderer.
class TrackRenderer : public SlidingRenderer
{
    Q_OBJECT

public:
    TrackRenderer(NumericTableCSV *table, int frameCount, QObject *parent = nullptr);

    void render(QImage *image, int row) override;

    // The alpha of segment i (0 the newest) of a trail of that length.
    static int segmentAlpha(int i, int trailLength);
};
