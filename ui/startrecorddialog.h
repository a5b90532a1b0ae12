#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the name of a new recording inside a records folder, preset with the current
// date and time. Only a plain folder name is taken; one whose folder already exists is
// accepted only after the user agreed to overwrite it. The caller reads name() after exec()
// accepted.
//
// Threading: GUI thread.
class StartRecordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StartRecordDialog(const QString &folder, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QLineEdit *nameField() const { return m_field; }

private:
    void tryAccept();
    // Tells why entered cannot name a recording; the dialog stays open.
    void refuseName(const QString &entered);

    QString m_folder;
    QString m_name;
    QLineEdit *m_field = nullptr;
};
