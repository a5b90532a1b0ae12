#pragma once

#include <QObject>

#include <opencv2/core.hpp>

class NumericTableCSV;

// Draws a decoration of an exported frame in the frame's own pixels (BGR order).
//
// Threading: GUI thread only, like the writers that call it. The table is not owned.
class LayoutRenderer : public QObject
{
    Q_OBJECT

public:
    explicit LayoutRenderer(QObject *parent = nullptr);

    // Draws row frame of table on image in place; nothing for an empty image or no table.
    virtual void render(cv::Mat &image, NumericTableCSV *table, int frame) = 0;
};
