/*
 * Shows one picture with small buttons laid over it and keeps the image together with an accepted
 * mark. Both kinds of slot create all three buttons, so the accessors return a button in either
 * mode; the mode decides which are laid out. Clicks are only passed on as signals, and the owner
 * answers them through setImage, clear and setAccepted.
 */
#include "imageholderwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

ImageHolderWidget::ImageHolderWidget(bool live, QWidget *parent) : QWidget(parent), m_live(live)
{
    // Created before the buttons: later siblings are stacked above it, and all share one grid
    // cell.
    m_picture = new QLabel(this);
    m_picture->setFixedSize(100, 100);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(QStringLiteral("background: black"));
    m_remove = cornerButton(QStringLiteral("X"), QStringLiteral("color:red"), tr("Remove"));
    m_accept = cornerButton(QStringLiteral("✓"), QStringLiteral("color:black"), tr("Accept"));
    m_restart = cornerButton(QStringLiteral("⭮"), QStringLiteral("color:red"), tr("Restart"));
    // setImage and clear leave the enabled state alone; the owner changes it through the button
    // accessors.
    m_accept->setEnabled(false);
    m_restart->setEnabled(false);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 0, 0);
    if (live) {
        layout->addWidget(m_restart, 0, 0, Qt::AlignBottom | Qt::AlignLeft);
        layout->addWidget(m_accept, 0, 0, Qt::AlignBottom | Qt::AlignRight);
        // A button outside the layout is still a child and would appear in the top left corner
        // unless hidden.
        m_remove->hide();
    } else {
        layout->addWidget(m_remove, 0, 0, Qt::AlignBottom | Qt::AlignRight);
        m_accept->hide();
        m_restart->hide();
    }
    connect(m_remove, &QPushButton::clicked, this, &ImageHolderWidget::deleteMe);
    connect(m_accept, &QPushButton::clicked, this, &ImageHolderWidget::acceptMe);
    connect(m_restart, &QPushButton::clicked, this, &ImageHolderWidget::reloadMe);
}

QPushButton *ImageHolderWidget::cornerButton(const QString &text, const QString &style,
                                             const QString &tip)
{
    auto *button = new QPushButton(text, this);
    // The style sheet's own rule for these squares keeps them at their size.
    button->setObjectName(QStringLiteral("faceCornerButton"));
    button->setFixedSize(20, 20);
    // Scoped to the button: a bare declaration would also colour the button's tooltip, dark
    // text on the tooltip's dark background.
    button->setStyleSheet(QStringLiteral("QPushButton { ") + style + QStringLiteral(" }"));
    button->setToolTip(tip);
    return button;
}

void ImageHolderWidget::setImage(const QImage &image)
{
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_image = image;
    // Acceptance belongs to one picture, so a new one has to be accepted again.
    m_accepted = false;
}

void ImageHolderWidget::clear()
{
    m_picture->clear();
    // A null image marks the slot as empty for readers of image().
    m_image = QImage();
    m_accepted = false;
    m_picture->setStyleSheet(QStringLiteral("background: black"));
}
