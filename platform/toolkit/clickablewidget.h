#pragma once

#include <QWidget>

// A widget that reports mouse clicks: clicked (its id) on a left click, rightClicked on a
// right click. The id is any number the owner wants to get back (0 unless set).
//
// Threading: GUI thread.
class ClickableWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ClickableWidget(QWidget *parent = nullptr);

    int id() const { return m_id; }
    void setId(int id) { m_id = id; }

signals:
    void clicked(int id);
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_id = 0;
    Qt::MouseButton m_pressed = Qt::NoButton;
};
