#pragma once

// Contrast of what is drawn, measured on a widget's pixels the way WCAG 2 measures it.

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QRect>

#include <cmath>

namespace pixelcontrast {

// Relative luminance of an sRGB colour (0 black, 1 white).
inline double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
        0.0722 * linear(colour.blueF());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double ratio(const QColor &one, const QColor &other)
{
    const double a = luminance(one);
    const double b = luminance(other);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The most frequent colour of area: the background behind a text or an icon.
inline QColor background(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor(best);
}

// The drawn colour of area that stands out most from the background (a glyph's or an icon's
// full colour, where antialiasing leaves some pixel untouched), or the background itself
// when nothing is drawn.
inline QColor foreground(const QImage &image, const QRect &area, const QColor &behind)
{
    QColor best = behind;
    double most = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour(image.pixel(x, y) | 0xff000000u);
            const double contrast = ratio(colour, behind);
            if (contrast > most) {
                most = contrast;
                best = colour;
            }
        }
    return best;
}

// The contrast of what is drawn in area (the whole image when empty) against its background.
inline double drawn(const QImage &picture, QRect area = QRect())
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
    if (area.isEmpty())
        return 1.0;
    const QColor behind = background(image, area);
    return ratio(foreground(image, area, behind), behind);
}

// The tooltip that the pointer resting on widget shows, as Qt shows it; null when none shows.
// Its pixels are what the contrast of a tooltip is measured on.
inline QLabel *hoverTooltip(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("QTipLabel") && window->isVisible())
            return qobject_cast<QLabel *>(window);
    return nullptr;
}

} // namespace pixelcontrast
