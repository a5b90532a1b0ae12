/*
 * Runs the overlay through start(), repeated setProgress() calls and finish(). The clock restarts
 * in start() and each estimate is extrapolated from it, so start() has to come first. Cancelling
 * only hides the overlay and emits canceled(); progress that still arrives afterwards updates the
 * hidden widgets without showing them again.
 */
#include "progressdialog.h"

#include "texthelper.h"
#include "uihelper.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QWidget *parent) : QWidget(parent)
{
    UIHelper::ChangeBackground(this, QStringLiteral("#EEFFFFFF"));
    setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar(this);
    m_bar->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(tr("Отмена"), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Equal stretch on the label and the button keeps the bar at mid-height.
    layout->addWidget(m_label, 100, Qt::AlignBottom);
    layout->addWidget(m_bar, 0);
    layout->addWidget(m_cancel, 100, Qt::AlignHCenter | Qt::AlignTop);

    // Explicitly hidden, so that showing the parent later does not show the overlay too.
    hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        hide();
        emit canceled();
    });
}

void ProgressDialog::start()
{
    m_label->setText(tr("Оценивается время..."));
    m_clock.restart();
    m_bar->setValue(0);
    show();
}

double ProgressDialog::remainingSeconds(int done, int total, qint64 elapsedMs)
{
    const double elapsed = double(elapsedMs);
    return (double(total) * (elapsed / double(done)) - elapsed) / 1000.0;
}

void ProgressDialog::setProgress(int done, int total)
{
    if (total <= 0)
        return;
    m_bar->setValue(int(float(done) * 100.0f / float(total)));
    // With nothing done there is no pace to divide by, so the text from start() stays.
    if (done == 0)
        return;
    const double remaining = remainingSeconds(done, total, m_clock.elapsed());
    m_label->setText(tr("Осталось") + QStringLiteral(" ~") +
                     TextHelper::TimeToText(remaining, false));
}

void ProgressDialog::finish()
{
    m_bar->setValue(100);
    hide();
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void ProgressDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the key keeps it from travelling on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
