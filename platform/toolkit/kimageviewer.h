#pragma once

#include <QImage>
#include <QWidget>

// Shows one image scaled into the widget with its aspect ratio kept, centred; an empty
// image leaves the widget transparent.
//
// Threading: GUI thread.
class KImageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit KImageViewer(QWidget *parent = nullptr);
    explicit KImageViewer(const QImage &image, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // The area of the widget the image covers at the current size.
    QRect imageRect() const;

public slots:
    void setImage(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize sizeHint() const override;

private:
    QImage m_image;
};
