#pragma once

#include <QDialog>

class QRadioButton;

// Asks whether videos chosen for import are copied (mode 0) or moved (mode 1) into the
// project folder. The caller reads mode() after exec() accepted.
//
// Threading: GUI thread.
class ImportSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode { Copy = 0, Move = 1 };

    explicit ImportSettingsDialog(QWidget *parent = nullptr);

    int mode() const { return m_mode; }

    QRadioButton *copyButton() const { return m_copy; }
    QRadioButton *moveButton() const { return m_move; }

private:
    int m_mode = Copy;
    QRadioButton *m_copy = nullptr;
    QRadioButton *m_move = nullptr;
};
