/*
 * Runs the capture, keep and save cycle of the person editor. m_current is the slot that receives
 * pictures: setNewImage draws there, and without a current slot it only updates the status text
 * and the save button. Accepting the live slot copies its picture into a new stored slot and stops
 * the receiving until the add button starts it again. Saving hands out the accepted stored slots
 * with the name.
 */
#include "faceitemeditwidget.h"

#include "apphelper.h"
#include "facequality.h"
#include "imageholderwidget.h"
#include "kscrollviewer.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// One static validator serves all editors, as QLineEdit does not take ownership of it. The pattern
// also matches an empty name, which checkCanSave refuses instead. ё and Ё are listed apart because
// they lie outside the ranges а-я and А-Я.
QRegularExpressionValidator *nameValidator()
{
    static QRegularExpressionValidator validator(
        QRegularExpression(QStringLiteral("[а-яА-Яa-zA-Z0-9ёЁ]*")));
    return &validator;
}

const QString acceptedStyle = QStringLiteral("border: 4px solid blue");

} // namespace

FaceItemEditWidget::FaceItemEditWidget(const QUuid &guid, const QString &name,
                                       const QList<QImage> &images, QWidget *parent)
    : QWidget(parent), m_guid(guid), m_isEdit(true)
{
    buildUi();
    setWindowTitle(tr("Редактирование пользователя"));
    m_name->setText(name);
    for (const QImage &image : images) {
        // Points m_current at the new slot, which the next two calls fill.
        addImageHolder();
        showInSlot(m_current, image, 0);
        markAccepted(m_current);
    }
    m_current = nullptr;
    // Setting the name already ran this check, but before any slot existed.
    checkCanSave();
    m_live->hide();
    m_add->show();
}

FaceItemEditWidget::FaceItemEditWidget(const QUuid &guid, const QString &name, const QImage &,
                                       QWidget *parent)
    : QWidget(parent), m_guid(guid), m_isEdit(false)
{
    buildUi();
    setWindowTitle(tr("Новый пользователь"));
    m_name->setText(name);
    m_live->show();
    m_current = m_live;
    m_add->hide();
    m_viewer->hide();
}

void FaceItemEditWidget::buildUi()
{
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(tr("Имя пользователя"));
    m_name->setValidator(nameValidator());
    m_status = new QLabel(this);
    m_status->setFixedSize(120, 60);
    m_status->setStyleSheet(QStringLiteral("color: #C30"));
    m_save = new QPushButton(tr("Сохранить"), this);
    m_save->setEnabled(false);
    m_cancel = new QPushButton(tr("Отмена"), this);
    m_add = new QPushButton(tr("Добавить \n изображение"), this);
    m_add->setObjectName(QStringLiteral("addImageButton"));
    m_add->setFixedSize(100, 100);
    m_live = new ImageHolderWidget(true, this);
    m_viewer = new KScrollViewer(Qt::Vertical, this);
    m_viewer->setFixedWidth(130);
    m_viewer->setMinimumHeight(1);
    m_viewer->setMaximumHeight(250);
    m_viewer->setContentMargins(0, 0, 0, 0);

    m_grid = new QGridLayout(this);
    // These three share a cell; show and hide choose between them until the first stored slot
    // moves the add button and the live slot below the list.
    m_grid->addWidget(m_viewer, 0, 0, 2, 1);
    m_grid->addWidget(m_add, 0, 0, 2, 1);
    m_grid->addWidget(m_live, 0, 0, 2, 1, Qt::AlignLeft);
    m_grid->addWidget(m_name, 0, 1, 1, 2);
    // The buttons take the row under the status text from the start: sharing its cell, they
    // would hide why a face is refused before the first picture is kept.
    m_grid->addWidget(m_status, 2, 1);
    m_grid->addWidget(m_save, 3, 0);
    m_grid->addWidget(m_cancel, 3, 1);
    m_grid->setColumnStretch(1, 100);

    connect(m_name, &QLineEdit::textChanged, this, &FaceItemEditWidget::checkCanSave);
    connect(m_save, &QPushButton::clicked, this, &FaceItemEditWidget::save);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_add, &QPushButton::clicked, this, &FaceItemEditWidget::startAdding);
    connect(m_live, &ImageHolderWidget::acceptMe, this, &FaceItemEditWidget::acceptLive);
    connect(m_live, &ImageHolderWidget::reloadMe, this, &FaceItemEditWidget::requestNewImage);
    checkCanSave();
}

void FaceItemEditWidget::showInSlot(ImageHolderWidget *holder, const QImage &image, int flags)
{
    holder->setImage(image.scaled(holder->pictureLabel()->size(), Qt::KeepAspectRatio));
    holder->pictureLabel()->setStyleSheet(
        QStringLiteral("border: 4px solid ") +
        (flags == 0 ? QStringLiteral("green") : QStringLiteral("red")));
    holder->acceptButton()->setEnabled(flags == 0);
    holder->restartButton()->setEnabled(flags == 0);
}

void FaceItemEditWidget::markAccepted(ImageHolderWidget *holder)
{
    holder->setAccepted(true);
    // Replaces the border colour set by showInSlot, so it has to run after that call.
    holder->pictureLabel()->setStyleSheet(acceptedStyle);
}

void FaceItemEditWidget::setNewImage(QImage image, int goodFlag)
{
    if (image.isNull())
        return;
    if (m_current)
        showInSlot(m_current, image, goodFlag);
    // Flags 0x101 give a red border, disabled buttons and two lines of text here, for angles and
    // blur.
    m_status->setText(FaceQuality::problemText(goodFlag));
    checkCanSave();
}

void FaceItemEditWidget::startAdding()
{
    m_live->show();
    m_add->hide();
    // Set before the signal: a directly connected receiver may answer with setNewImage inside the
    // emit, and without a current slot that picture would not be shown.
    m_current = m_live;
    emit requestNewImage();
}

void FaceItemEditWidget::acceptLive()
{
    m_live->hide();
    m_add->show();
    // Read before clear() empties the live slot. addImageHolder then moves m_current from the live
    // slot to the new one, so showInSlot fills the stored copy.
    const QImage picture = m_live->image();
    addImageHolder();
    showInSlot(m_current, picture, 0);
    markAccepted(m_current);
    m_live->clear();
    // An emptied slot has nothing to accept; a second accept would keep an empty picture.
    m_live->acceptButton()->setEnabled(false);
    m_current = nullptr;
    checkCanSave();
}

void FaceItemEditWidget::addImageHolder()
{
    auto *holder = new ImageHolderWidget(false, this);
    holder->setFixedSize(110, 110);
    connect(holder, &ImageHolderWidget::deleteMe, this,
            [this, holder] { removeImageHolder(holder); });
    m_current = holder;
    m_stored << holder;
    m_viewer->addWidget(holder);
    m_viewer->itemLayout()->setAlignment(holder, Qt::AlignLeft);
    QScrollBar *bar = m_viewer->getScrollArea()->verticalScrollBar();
    connect(
        bar, &QScrollBar::rangeChanged, bar, [bar](int, int maximum) { bar->setValue(maximum); },
        Qt::UniqueConnection);
    // The count is 1 only after the first add, since removal keeps the last slot. Adding the two
    // widgets to the grid again moves them out of the shared cell to the row below the list. From
    // the third slot on the height stays at 220 and the list scrolls.
    if (m_stored.size() == 1) {
        m_viewer->show();
        m_viewer->setFixedSize(130, 107);
        m_grid->addWidget(m_add, 2, 0);
        m_grid->addWidget(m_live, 2, 0, Qt::AlignLeft);
    } else if (m_stored.size() == 2) {
        m_viewer->setFixedSize(130, 220);
    }
}

void FaceItemEditWidget::removeImageHolder(ImageHolderWidget *holder)
{
    if (!AppHelper::confirmDialog(tr("Удаление"), tr("Вы уверены что хотите удалить?"),
                                  QMessageBox::Information, this))
        return;
    if (m_stored.size() <= 1) {
        AppHelper::warningMessage(tr("Должно остаться хотя бы одно изображение"), QString(),
                                  QMessageBox::Warning, this);
        return;
    }
    m_stored.removeAll(holder);
    // addImageHolder leaves the new slot current, so a slot can be removed while it is still the
    // one receiving pictures.
    if (m_current == holder)
        m_current = nullptr;
    // Deletion is deferred because this normally runs inside the holder's own deleteMe signal.
    holder->deleteLater();
    checkCanSave();
}

void FaceItemEditWidget::checkCanSave()
{
    // The live slot does not count: its picture has to be accepted into a stored slot first.
    bool kept = false;
    for (const ImageHolderWidget *holder : qAsConst(m_stored))
        kept = kept || holder->isAccepted();
    m_save->setEnabled(kept && !m_name->text().isEmpty());
}

void FaceItemEditWidget::save()
{
    QList<QImage> images;
    for (const ImageHolderWidget *holder : qAsConst(m_stored)) {
        if (holder->isAccepted())
            images << holder->image();
    }
    emit edited(m_guid, m_name->text(), images, m_isEdit);
}

void FaceItemEditWidget::closeEvent(QCloseEvent *event)
{
    // The cancel button calls close(), so it also ends here, with nothing emitted through
    // edited().
    emit closed();
    event->accept();
}
