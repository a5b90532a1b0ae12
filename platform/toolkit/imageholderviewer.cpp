#include "imageholderviewer.h"

#include "imageholder.h"

ImageHolderViewer::ImageHolderViewer(ImageHolder *holder, QWidget *parent)
    : KImageViewer(parent), m_holder(holder)
{
    // Unlike a plain image view it is the target of clicks and context menus.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (m_holder) {
        connect(m_holder, &ImageHolder::imageChanged, this, &ImageHolderViewer::refresh);
        setImage(m_holder->image());
    }
}

void ImageHolderViewer::refresh()
{
    if (m_holder)
        setImage(m_holder->image());
}
