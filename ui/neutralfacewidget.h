#pragma once

#include <QPixmap>
#include <QWidget>

class QLabel;

// The preview of the neutral face in a video tab's side column: the face, or a crossed
// placeholder while none is chosen, under a caption that says which.
//
// Threading: GUI thread.
class NeutralFaceWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NeutralFaceWidget(QWidget *parent = nullptr);

    void setFace(const QPixmap &face);
    QString caption() const;
    QPixmap shownPixmap() const;

private:
    QLabel *m_captionLabel = nullptr;
    QLabel *m_imageLabel = nullptr;
    QPixmap m_placeholder;
};
