#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the name of a new recording inside a records folder, preset with the current
// date and time. A name whose folder already exists is accepted only after the user agreed
// to overwrite it. The caller reads name() after exec() accepted.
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

    QString m_folder;
    QString m_name;
    QLineEdit *m_field = nullptr;
};
