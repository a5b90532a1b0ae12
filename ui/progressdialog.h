#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// An overlay over an analysis view while a long job runs: a progress bar, an estimate of
// the remaining time and a cancel button. It cannot be closed or escaped, only cancelled.
//
// Threading: GUI thread; progress arrives through queued connections from the worker.
class ProgressDialog : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressDialog(QWidget *parent = nullptr);

    void start();
    // total must be above 0.
    void setProgress(int done, int total);
    void finish();

    QLabel *label() const { return m_label; }
    QProgressBar *bar() const { return m_bar; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The remaining seconds when done of total took elapsedMs (done above 0).
    static double remainingSeconds(int done, int total, qint64 elapsedMs);

signals:
    void canceled();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QElapsedTimer m_clock;
};
