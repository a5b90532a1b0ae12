#pragma once

#include "layoutrenderer.h"

// The 68 face landmarks of a row as white dots ringed in the overlay colour.
class FaceLayoutRenderer : public LayoutRenderer
{
    Q_OBJECT

public:
    explicit FaceLayoutRenderer(QObject *parent = nullptr);

    // Rows outside the table have no landmarks and draw nothing.
    void render(cv::Mat &image, NumericTableCSV *table, int frame) override;
};
