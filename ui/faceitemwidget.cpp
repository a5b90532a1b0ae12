/*
 * Shows one person as a list row and turns the choices of its context menu into signals. The row
 * edits and removes nothing itself: editMe goes out straight from the menu, deleteMe by way of a
 * confirmation dialog, and the listener does the work. The percentage stays empty until setValue
 * is first called.
 */
#include "faceitemwidget.h"

#include "apphelper.h"
#include "mediahelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

FaceItemWidget::FaceItemWidget(int id, const QString &name, const QImage &face, QWidget *parent)
    : QWidget(parent), m_id(id), m_name(name)
{
    setContentsMargins(0, 0, 0, 0);
    m_face = new QLabel(this);
    m_face->setFixedSize(40, 40);
    // A face that is not square is stretched to fill the label.
    m_face->setPixmap(QPixmap::fromImage(face.scaled(40, 40, Qt::IgnoreAspectRatio)));
    m_nameLabel = new QLabel(name, this);
    m_percent = new QLabel(this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_face);
    layout->addWidget(m_nameLabel, 0, Qt::AlignVCenter);
    // The stretch of 100 takes the spare width and so holds the number at the right edge.
    layout->addWidget(m_percent, 100, Qt::AlignRight | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        QMenu *menu = createMenu();
        // The request gives the point in this widget's coordinates, while exec expects screen
        // ones.
        menu->exec(mapToGlobal(point));
        delete menu;
    });
}

QMenu *FaceItemWidget::createMenu()
{
    auto *menu = new QMenu(this);
    menu->addAction(MediaHelper::icon(QStringLiteral(":/icons/edit.svg")), tr("Изменить"), this,
                    &FaceItemWidget::editMe);
    menu->addAction(MediaHelper::icon(QStringLiteral(":/icons/delete.svg")), tr("Удалить"), this,
                    &FaceItemWidget::confirmDelete);
    return menu;
}

void FaceItemWidget::confirmDelete()
{
    const QString question =
        tr("Вы уверены, что хотите удалить") + QLatin1Char(' ') + m_name + QLatin1Char('?');
    if (AppHelper::confirmDialog(tr("Удаление"), question, QMessageBox::Information, this))
        emit deleteMe();
}

void FaceItemWidget::setValue(int value)
{
    // -1 clears the text, but 0 is a real match value and shows as 0%.
    m_percent->setText(value < 0 ? QString() : QString::number(value) + QLatin1Char('%'));
}
