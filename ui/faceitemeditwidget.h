#pragma once

#include <QImage>
#include <QList>
#include <QUuid>
#include <QWidget>

class ImageHolderWidget;
class KScrollViewer;
class QCloseEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The person editor, a top-level window: the user captures faces from the live camera into
// the live slot, keeps good ones as stored slots, names the person and saves. It writes
// nothing itself; the identification screen saves what edited() carries.
//
// Threading: GUI thread.
class FaceItemEditWidget : public QWidget
{
    Q_OBJECT

public:
    // Editing an existing person with its images.
    FaceItemEditWidget(const QUuid &guid, const QString &name, const QList<QImage> &images,
                       QWidget *parent = nullptr);
    // A new person; the image is not used.
    FaceItemEditWidget(const QUuid &guid, const QString &name, const QImage &image,
                       QWidget *parent = nullptr);

    QUuid guid() const { return m_guid; }
    bool isEdit() const { return m_isEdit; }
    QLineEdit *nameField() const { return m_name; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *addButton() const { return m_add; }
    ImageHolderWidget *liveSlot() const { return m_live; }
    QList<ImageHolderWidget *> storedSlots() const { return m_stored; }
    ImageHolderWidget *currentSlot() const { return m_current; }
    KScrollViewer *storedViewer() const { return m_viewer; }

    // Asks before it removes a stored slot; the last one stays.
    void removeImageHolder(ImageHolderWidget *holder);

public slots:
    void setNewImage(QImage image, int goodFlag);
    void checkCanSave();
    void addImageHolder();

signals:
    void edited(QUuid guid, QString newName, QList<QImage> image, bool isEdit);
    void edited(QUuid guid, QString newName, QList<QImage> image);
    void requestNewImage();
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
    void showInSlot(ImageHolderWidget *holder, const QImage &image, int flags);
    void markAccepted(ImageHolderWidget *holder);
    void startAdding();
    void acceptLive();
    void save();

    QUuid m_guid;
    bool m_isEdit = false;
    QLineEdit *m_name = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
    ImageHolderWidget *m_live = nullptr;
    QList<ImageHolderWidget *> m_stored;
    ImageHolderWidget *m_current = nullptr;
    KScrollViewer *m_viewer = nullptr;
    QGridLayout *m_grid = nullptr;
};
