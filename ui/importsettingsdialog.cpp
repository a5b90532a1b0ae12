/*
 * Lays out two exclusive radio buttons over Ok and Cancel and keeps the choice in m_mode as it
 * changes, so mode() needs no look at the buttons. Cancel does not reset m_mode, which is why the
 * dialog's result has to be checked first.
 */
#include "importsettingsdialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ImportSettingsDialog::ImportSettingsDialog(QWidget *parent) : QDialog(parent)
{
    m_copy = new QRadioButton(tr("Copy files to working directory"), this);
    m_move = new QRadioButton(tr("Move files to working directory"), this);
    // Checked before the connections exist, so no handler runs; m_mode already starts as Copy to
    // match.
    m_copy->setChecked(true);
    auto *ok = new QPushButton(tr("Ok"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    ok->setDefault(true);

    auto *choices = new QVBoxLayout;
    choices->addWidget(m_move);
    choices->addWidget(m_copy);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(buttons);

    // A switch toggles both buttons; only the one being checked may store its mode.
    connect(m_copy, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            m_mode = Copy;
    });
    connect(m_move, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            m_mode = Move;
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
