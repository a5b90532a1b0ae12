#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

// Paints one image scaled to fit, keeping its aspect ratio, centred. Does not own the
// image: the owner keeps it alive and calls setImage again when it changes.
// GUI thread only.
class FrameRenderer : public QWidget
{
    Q_OBJECT

public:
    explicit FrameRenderer(QWidget *parent = nullptr);

    void setImage(QImage *image);
    QSize sizeHint() const override;

    // The size the image was last painted at (0 before the first paint).
    int drawnWidth() const { return m_drawnWidth; }
    int drawnHeight() const { return m_drawnHeight; }

    // Where an image of imageSize lands in a widget of widgetSize.
    static QRect fittedRect(const QSize &widgetSize, const QSize &imageSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage *m_image = nullptr;
    int m_drawnWidth = 0;
    int m_drawnHeight = 0;
};
