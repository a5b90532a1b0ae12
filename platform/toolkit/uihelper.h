#pragma once

#include <QString>
#include <Qt>

class QLayout;
class QWidget;

// Small layout and look helpers for widgets.
//
// Threading: GUI thread.
class UIHelper
{
public:
    // Fills the widget's background with a colour name as QColor reads it ("#159",
    // "#EEFFFFFF" with alpha first, "transparent"). Children keep their own backgrounds.
    static void ChangeBackground(QWidget *widget, const QString &color);
    // Takes every item out of the layout, nested layouts included. Their widgets are
    // deleted, or only hidden and left to their parent when keepWidgets is true.
    static void ClearLayout(QLayout *layout, bool keepWidgets = false);
    // Puts child into container through a grid layout with the given margin on every side
    // (the container's existing layout is used when it has one).
    static void InsertToWidget(QWidget *container, QWidget *child, int margin = 0,
                               Qt::Alignment alignment = Qt::Alignment());
};
