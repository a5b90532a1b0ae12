#pragma once

#include "analyticsrenderer.h"

// Draws the head-pose box of a results-table row ("pose_T*", "pose_R*" in radians), with a
// camera model derived from the frame size. Threading as AnalyticsRenderer.
class FaceBoxRenderer : public AnalyticsRenderer
{
    Q_OBJECT

public:
    FaceBoxRenderer(NumericTableCSV *table, QObject *parent = nullptr);

    void render(QImage *image, int row) override;
};
