/*
 * neutral() lays out 70 points in a fixed order, expression() shifts groups of them by index
 * through move(), and toPoints() transforms and rounds the result to whole pixels. The indexes tie
 * these together: a point inserted or reordered in neutral() makes the expressions move the wrong
 * parts. The y axis points down, so a negative dy raises a point.
 */
#pragma once

// A drawn 68-point face (plus the two pupils) and a few expressions of it, for engine
// tests that need landmarks but no photograph.

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <cmath>

namespace syntheticface {

inline QList<QPointF> neutral()
{
    QList<QPointF> p;
    // Points 0-16 follow a half ellipse for the jaw: i = 0 gives (5, 100), i = 8 the chin at (100,
    // 230) and i = 16 gives (195, 100).
    for (int i = 0; i <= 16; ++i) {
        const double t = M_PI - i * M_PI / 16;
        p << QPointF(100 + 95 * std::cos(t), 100 + 130 * std::sin(t));
    }
    p << QPointF(40, 62) << QPointF(52, 56) << QPointF(64, 54) << QPointF(76, 55)
      << QPointF(88, 58);
    p << QPointF(112, 58) << QPointF(124, 55) << QPointF(136, 54) << QPointF(148, 56)
      << QPointF(160, 62);
    p << QPointF(100, 70) << QPointF(100, 82) << QPointF(100, 94) << QPointF(100, 106);
    p << QPointF(84, 118) << QPointF(92, 121) << QPointF(100, 123) << QPointF(108, 121)
      << QPointF(116, 118);
    p << QPointF(50, 80) << QPointF(58, 75) << QPointF(70, 75) << QPointF(80, 80) << QPointF(70, 84)
      << QPointF(58, 84);
    p << QPointF(120, 80) << QPointF(130, 75) << QPointF(142, 75) << QPointF(150, 80)
      << QPointF(142, 84) << QPointF(130, 84);
    p << QPointF(72, 160) << QPointF(80, 154) << QPointF(90, 150) << QPointF(100, 152)
      << QPointF(110, 150) << QPointF(120, 154) << QPointF(128, 160) << QPointF(120, 168)
      << QPointF(110, 172) << QPointF(100, 173) << QPointF(90, 172) << QPointF(80, 168);
    // Points 60-67 are the inner lips. The upper 61-63 and the lower 65-67 coincide in pairs, so
    // the neutral mouth is closed.
    p << QPointF(76, 160) << QPointF(90, 158) << QPointF(100, 158) << QPointF(110, 158)
      << QPointF(124, 160) << QPointF(110, 158) << QPointF(100, 158) << QPointF(90, 158);
    p << QPointF(64, 80) << QPointF(136, 80);
    return p;
}

// Shifts add up when a point is named in several calls: in "anger" point 21 moves by (4, 6).
inline void move(QList<QPointF> &p, std::initializer_list<int> points, double dx, double dy)
{
    for (int i : points)
        p[i] += QPointF(dx, dy);
}

// "happy", "surprise", "anger", "sadness", "disgust"; anything else is the neutral face.
inline QList<QPointF> expression(const QString &name)
{
    QList<QPointF> p = neutral();
    if (name == QLatin1String("happy")) {
        move(p, { 48, 60 }, -6, -10);
        move(p, { 54, 64 }, 6, -10);
        move(p, { 49, 53, 59, 55 }, 0, -3);
        move(p, { 40, 41, 46, 47 }, 0, -2);
    } else if (name == QLatin1String("surprise")) {
        move(p, { 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 }, 0, -10);
        move(p, { 37, 38, 43, 44 }, 0, -3);
        move(p, { 40, 41, 46, 47 }, 0, 1);
        move(p, { 5, 11 }, 0, 10);
        // The lower lip and chin drop by 20 while 61-63 stay, which opens the mouth by 20. Points
        // 5 and 11 went half as far to join the moved jaw to the still part.
        move(p, { 6, 7, 8, 9, 10, 55, 56, 57, 58, 59, 65, 66, 67 }, 0, 20);
    } else if (name == QLatin1String("anger")) {
        move(p, { 17, 18, 19, 20, 21, 22, 23, 24, 25, 26 }, 0, 6);
        move(p, { 21 }, 4, 0);
        move(p, { 22 }, -4, 0);
        move(p, { 37, 38, 43, 44 }, 0, -2);
        move(p, { 40, 41, 46, 47 }, 0, -2);
        move(p, { 49, 50, 51, 52, 53 }, 0, 3);
        move(p, { 55, 56, 57, 58, 59 }, 0, -3);
    } else if (name == QLatin1String("sadness")) {
        move(p, { 21, 22 }, 0, -8);
        move(p, { 20, 23 }, 0, -4);
        move(p, { 21 }, 3, 0);
        move(p, { 22 }, -3, 0);
        move(p, { 48, 54, 60, 64 }, 0, 8);
    } else if (name == QLatin1String("disgust")) {
        move(p, { 31, 32, 33, 34, 35 }, 0, -5);
        move(p, { 49, 50, 51, 52, 53, 61, 62, 63 }, 0, -9);
        move(p, { 48, 54 }, 0, 3);
    }
    return p;
}

template<typename List>
List toPoints(const QList<QPointF> &points, const QTransform &transform = QTransform())
{
    List list;
    for (const QPointF &p : points)
        list.append(transform.map(p).toPoint());
    return list;
}

} // namespace syntheticface
