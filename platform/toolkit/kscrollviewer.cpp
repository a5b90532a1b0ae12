/*
 * Builds a scroll area around a content widget whose box layout holds the items. The list calls
 * work on that layout, while the background calls replace the style sheet of the area, which also
 * reaches the content widget by its object name. Scroll bars can appear only along the chosen
 * orientation.
 */
#include "kscrollviewer.h"

#include <QBoxLayout>
#include <QScrollArea>

KScrollViewer::KScrollViewer(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_area(new QScrollArea(this)),
      m_content(new QWidget)
{
    m_area->setObjectName(QStringLiteral("kscrollviewerArea"));
    m_content->setObjectName(QStringLiteral("kscrollviewerContent"));
    m_layout = new QBoxLayout(
        orientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // Alignment keeps a short list packed at the start; without it the items would spread over the
    // stretched content widget.
    setItemAlignment(orientation == Qt::Vertical ? Qt::AlignTop : Qt::AlignLeft);

    // The content follows the viewport's size, so in a column the items get the full width.
    m_area->setWidgetResizable(true);
    m_area->setWidget(m_content);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(orientation == Qt::Vertical ? Qt::ScrollBarAlwaysOff
                                                                     : Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(orientation == Qt::Vertical ? Qt::ScrollBarAsNeeded
                                                                   : Qt::ScrollBarAlwaysOff);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_area);
}

void KScrollViewer::addWidget(QWidget *widget, int stretch)
{
    if (widget)
        m_layout->addWidget(widget, stretch);
}

void KScrollViewer::insertWidget(int index, QWidget *widget, int stretch)
{
    // A negative index appends, as QBoxLayout defines it.
    if (widget)
        m_layout->insertWidget(index, widget, stretch);
}

void KScrollViewer::removeWidget(QWidget *widget)
{
    // The layout makes added items children of m_content, so a widget with another parent is not
    // in this list.
    if (!widget || widget->parentWidget() != m_content)
        return;
    m_layout->removeWidget(widget);
    // The layout only forgets the item, so the parent must be cleared too; the caller then owns
    // the widget.
    widget->setParent(nullptr);
}

int KScrollViewer::count() const
{
    // Spacers added through itemLayout() count too, and widgetAt() gives null for them.
    return m_layout->count();
}

QWidget *KScrollViewer::widgetAt(int index) const
{
    QLayoutItem *item = index >= 0 && index < m_layout->count() ? m_layout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

void KScrollViewer::setItemAlignment(Qt::Alignment alignment)
{
    m_layout->setAlignment(alignment);
}

void KScrollViewer::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void KScrollViewer::setContentMargins(int left, int top, int right, int bottom)
{
    m_layout->setContentsMargins(left, top, right, bottom);
}

void KScrollViewer::setBackgroundAndBorder(const QString &background, int borderWidth,
                                           const QString &borderColor)
{
    // Selectors by object name, so the items inside keep their own look.
    m_area->setStyleSheet(QStringLiteral("QScrollArea#kscrollviewerArea { background: %1; "
                                         "border: %2px solid %3; }"
                                         "QWidget#kscrollviewerContent { background: %1; }")
                              .arg(background)
                              .arg(qMax(0, borderWidth))
                              .arg(borderColor));
    // A width of 0 or less leaves the frame shape as it is; the style sheet then gets a 0px
    // border.
    if (borderWidth > 0)
        m_area->setFrameShape(QFrame::StyledPanel);
}

void KScrollViewer::setTransparentBackground()
{
    m_area->setStyleSheet(QStringLiteral("QScrollArea#kscrollviewerArea { background: "
                                         "transparent; border: none; }"
                                         "QWidget#kscrollviewerContent { background: "
                                         "transparent; }"));
}
