#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

class ImageHolder;
class ImageHolderViewer;
class OnlineRenderer;

// The live image of the eye-tracker panel. Each frame handed to setImage is copied, every
// renderer of the set draws over the copy in the order they were added, and the result goes
// to the holder the viewer shows; the renderers thus draw on the camera frames themselves.
//
// Threading: GUI thread, like the renderers.
class OnlineAnalyticsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit OnlineAnalyticsWidget(QWidget *parent = nullptr);
    ~OnlineAnalyticsWidget() override;

    // Each renderer is in the set at most once; the set does not own them.
    void addRenderer(OnlineRenderer *renderer);
    void removeRenderer(OnlineRenderer *renderer);
    QList<OnlineRenderer *> renderers() const { return m_renderers; }
    ImageHolder *holder() const { return m_holder; }

public slots:
    void setImage(const QImage &image);

private:
    QList<OnlineRenderer *> m_renderers;
    ImageHolder *m_holder = nullptr;
    ImageHolderViewer *m_viewer = nullptr;
};
