#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QTextOption>

class QPainter;

// Drawing helpers.
class KXUI
{
public:
    // Draws text in rect with an outline of outlineWidth pixels in outline colour and the
    // text itself in textColor on top, so it reads on any background. The painter's pen
    // is restored afterwards.
    static void drawTextWithOutline(QPainter &painter, const QString &text, const QRect &rect,
                                    const QColor &outline, const QColor &textColor,
                                    const QTextOption &option = QTextOption(),
                                    int outlineWidth = 1);
};
