#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

// One picture slot of the person editor: the live slot that shows the candidate face from
// the camera ("Restart" and "Accept" buttons), or a stored slot with a kept picture
// ("Remove").
//
// Threading: GUI thread.
class ImageHolderWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImageHolderWidget(bool live, QWidget *parent = nullptr);

    bool isLive() const { return m_live; }
    QImage image() const { return m_image; }
    bool isAccepted() const { return m_accepted; }
    void setAccepted(bool accepted) { m_accepted = accepted; }
    QLabel *pictureLabel() const { return m_picture; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *restartButton() const { return m_restart; }

    // Shows the image as it is and keeps it; the slot is not accepted afterwards.
    void setImage(const QImage &image);
    // No picture, not accepted, black background; the buttons keep their state.
    void clear();

signals:
    void deleteMe();
    void setCurrentImage();
    void acceptMe();
    void reloadMe();

private:
    QPushButton *cornerButton(const QString &text, const QString &style, const QString &tip);

    bool m_live;
    QLabel *m_picture = nullptr;
    QImage m_image;
    bool m_accepted = false;
    QPushButton *m_remove = nullptr;
    QPushButton *m_accept = nullptr;
    QPushButton *m_restart = nullptr;
};
