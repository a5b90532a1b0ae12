#pragma once

#include "imageholder.h"
#include "kimageviewer.h"

#include <QPointer>

// A KImageViewer that follows an ImageHolder: it repaints whenever the holder's image
// changes, at once when set on the GUI thread, through the event loop when set elsewhere.
//
// Threading: GUI thread; the holder may be fed from any thread.
class ImageHolderViewer : public KImageViewer
{
    Q_OBJECT

public:
    explicit ImageHolderViewer(ImageHolder *holder, QWidget *parent = nullptr);

    ImageHolder *holder() const { return m_holder; }

private:
    void refresh();

    QPointer<ImageHolder> m_holder;
};
