/*
 * Null-tolerant helpers that recolour a widget, empty a layout and place a child in a container.
 */
#include "uihelper.h"

#include <QColor>
#include <QGridLayout>
#include <QLayout>
#include <QPalette>
#include <QWidget>

void UIHelper::ChangeBackground(QWidget *widget, const QString &color)
{
    if (!widget)
        return;
    const QColor colour(color);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour.isValid() ? colour : QColor(Qt::transparent));
    widget->setPalette(palette);
    // The palette alone may paint nothing on a child widget; auto-fill is off for invalid or fully
    // transparent colours.
    widget->setAutoFillBackground(colour.isValid() && colour.alpha() > 0);
    widget->update();
}

void UIHelper::ClearLayout(QLayout *layout, bool keepWidgets)
{
    if (!layout)
        return;
    // takeAt() hands over the item and moves the rest up, so index 0 serves until it returns null.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A nested layout is its own item: it is emptied first, then deleted as item below.
        if (QLayout *inner = item->layout())
            ClearLayout(inner, keepWidgets);
        if (QWidget *widget = item->widget()) {
            if (keepWidgets)
                widget->hide();
            else
                delete widget;
        }
        delete item;
    }
}

void UIHelper::InsertToWidget(QWidget *container, QWidget *child, int margin,
                              Qt::Alignment alignment)
{
    if (!container || !child)
        return;
    QLayout *layout = container->layout();
    if (!layout) {
        layout = new QGridLayout(container);
        layout->setSpacing(0);
    }
    layout->setContentsMargins(margin, margin, margin, margin);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        // An empty grid already reports one row, so the count decides: the first child gets row 0,
        // the next row 1.
        grid->addWidget(child, grid->count() ? grid->rowCount() : 0, 0, alignment);
        return;
    }
    layout->addWidget(child);
    if (alignment)
        layout->setAlignment(child, alignment);
}
