/*
 * Imitates an outline by drawing the text at shifted positions in the outline colour, then once
 * unshifted on top.
 */
#include "kxui.h"

#include <QPainter>

void KXUI::drawTextWithOutline(QPainter &painter, const QString &text, const QRect &rect,
                               const QColor &outline, const QColor &textColor,
                               const QTextOption &option, int outlineWidth)
{
    const QPen pen = painter.pen();
    const int width = qMax(0, outlineWidth);
    painter.setPen(outline);
    // Width 1 draws 8 shifted copies and width 2 draws 24; width 0 draws none.
    for (int dy = -width; dy <= width; ++dy)
        for (int dx = -width; dx <= width; ++dx)
            if (dx || dy)
                painter.drawText(QRectF(rect.translated(dx, dy)), text, option);
    painter.setPen(textColor);
    painter.drawText(QRectF(rect), text, option);
    painter.setPen(pen);
}
