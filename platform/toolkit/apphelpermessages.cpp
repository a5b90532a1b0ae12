// The message boxes of AppHelper, built into the widgets library: the rest of the class
// serves programs and tests that never load QtWidgets.
#include "apphelper.h"

#include <QMessageBox>

bool AppHelper::confirmDialog(const QString &title, const QString &question, QMessageBox::Icon icon,
                              QWidget *parent)
{
    QMessageBox box(icon, title, question, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void AppHelper::warningMessage(const QString &text, const QString &title, QMessageBox::Icon icon,
                               QWidget *parent)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Over a window that stays on top, the message would otherwise be hidden behind it.
    if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}
