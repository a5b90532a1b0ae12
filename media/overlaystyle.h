#pragma once

#include <QBrush>
#include <QColor>
#include <QPen>

// Pens and colours shared by the frame overlays.

// The one colour of the face overlays, on viewer frames and on exported frames.
inline QColor faceOverlayColor()
{
    return QColor(50, 100, 160);
}

// A solid pen of the colour and width with square caps and bevel joins.
inline QPen overlayPen(const QColor &color, qreal width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}
