#pragma once

#include <QWidget>

class QBoxLayout;
class QScrollArea;

// A scrolled list of widgets, in a row or a column. Items pack at the start (top or left)
// unless setItemAlignment says otherwise.
//
// Threading: GUI thread.
class KScrollViewer : public QWidget
{
    Q_OBJECT

public:
    explicit KScrollViewer(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    // Appends an item; the viewer's content takes ownership.
    void addWidget(QWidget *widget, int stretch = 0);
    void insertWidget(int index, QWidget *widget, int stretch = 0);
    // Takes the item out of the list without deleting it (it loses its parent).
    void removeWidget(QWidget *widget);
    int count() const;
    QWidget *widgetAt(int index) const;

    void setItemAlignment(Qt::Alignment alignment);
    void setSpacing(int spacing);
    void setContentMargins(int left, int top, int right, int bottom);
    // A background colour and a border of the given width and colour around the list.
    void setBackgroundAndBorder(const QString &background, int borderWidth,
                                const QString &borderColor);
    void setTransparentBackground();

    QScrollArea *getScrollArea() const { return m_area; }
    QBoxLayout *itemLayout() const { return m_layout; }
    Qt::Orientation orientation() const { return m_orientation; }

private:
    Qt::Orientation m_orientation;
    QScrollArea *m_area;
    QWidget *m_content;
    QBoxLayout *m_layout;
};
