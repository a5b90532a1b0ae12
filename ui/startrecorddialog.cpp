#include "startrecorddialog.h"

#include "fileutilities.h"

#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

StartRecordDialog::StartRecordDialog(const QString &folder, QWidget *parent)
    : QDialog(parent), m_folder(folder)
{
    setWindowTitle(tr("Задайте имя файла"));
    // With these hints the title bar carries no close button, so Ok and Cancel are the visible
    // ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_field = new QLineEdit(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")), this);
    auto *ok = new QPushButton(tr("Ok"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    // Enter in the field runs the check below once, not also through a default button.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_field);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &StartRecordDialog::tryAccept);
    connect(m_field, &QLineEdit::returnPressed, this, &StartRecordDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void StartRecordDialog::tryAccept()
{
    const QString entered = m_field->text();
    // Refused before the overwrite question: an empty name would lead to the records folder
    // itself, and "../x" out of it.
    if (!FileUtilities::isPlainName(entered)) {
        refuseName(entered);
        return;
    }
    const QString path = m_folder + QLatin1Char('/') + entered;
    if (QDir(path).exists()) {
        const auto answer = QMessageBox::warning(
            this, tr("File exists"), tr("Do you want to overwrite this project?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes)
            return;
    }
    m_name = entered;
    accept();
}

void StartRecordDialog::refuseName(const QString &entered)
{
    const QString text = entered.trimmed().isEmpty()
        ? tr("Имя записи пустое. Введите имя папки для записи.")
        : tr("Имя записи «%1» не подходит: нужно имя одной папки, без знаков / и \\, не «.» и "
             "не «..», без пробелов в начале и в конце.")
              .arg(entered);
    QMessageBox::warning(this, tr("Имя записи"), text);
}
