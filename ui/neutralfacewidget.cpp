/*
 * Shows either a face fitted into a 150 by 150 label or a crossed black placeholder drawn once in
 * the constructor. setFace switches picture and caption together, so the two agree.
 */
#include "neutralfacewidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

NeutralFaceWidget::NeutralFaceWidget(QWidget *parent) : QWidget(parent)
{
    m_placeholder = QPixmap(150, 150);
    m_placeholder.fill(Qt::black);
    {
        // The inner block ends the painter before the pixmap is used elsewhere.
        QPainter painter(&m_placeholder);
        painter.setPen(Qt::white);
        painter.drawLine(0, 0, 150, 150);
        painter.drawLine(150, 0, 0, 150);
    }
    m_captionLabel = new QLabel(this);
    m_captionLabel->setAlignment(Qt::AlignHCenter);
    m_imageLabel = new QLabel(this);
    m_imageLabel->setFixedSize(150, 150);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignHCenter);
    grid->addWidget(m_captionLabel, 0, 0, Qt::AlignHCenter);
    grid->addWidget(m_imageLabel, 1, 0, Qt::AlignHCenter);
    m_imageLabel->setPixmap(m_placeholder);
    // A null face selects the placeholder, which also gives the caption its first text.
    setFace(QPixmap());
}

void NeutralFaceWidget::setFace(const QPixmap &face)
{
    if (face.isNull()) {
        m_imageLabel->setPixmap(m_placeholder);
        m_captionLabel->setText(tr("Нейтральный кадр не выбран"));
        return;
    }
    // Keeps the proportions: a 300 by 200 face becomes 150 by 100, centred in the label. Small
    // faces are enlarged too.
    m_imageLabel->setPixmap(
        face.scaled(m_imageLabel->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
    m_captionLabel->setText(tr("Нейтральный кадр"));
}

QString NeutralFaceWidget::caption() const
{
    return m_captionLabel->text();
}

QPixmap NeutralFaceWidget::shownPixmap() const
{
    // Returns what is on show, the scaled face or the placeholder, not the pixmap given to
    // setFace.
    return m_imageLabel->pixmap(Qt::ReturnByValue);
}
