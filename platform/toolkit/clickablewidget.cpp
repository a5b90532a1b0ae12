#include "clickablewidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

ClickableWidget::ClickableWidget(QWidget *parent) : QWidget(parent) { }

void ClickableWidget::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button();
    event->accept();
}

// A click is a press and a release of the same button inside the widget.
void ClickableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->pos());
    const Qt::MouseButton button = event->button();
    const bool matches = button == m_pressed;
    m_pressed = Qt::NoButton;
    event->accept();
    if (!inside || !matches)
        return;
    if (button == Qt::LeftButton)
        emit clicked(m_id);
    else if (button == Qt::RightButton)
        emit rightClicked();
}

// Lets style sheets give subclasses a background.
void ClickableWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
