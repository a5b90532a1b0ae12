#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QMenu;

// One person of the identification list: face, name and the current match percentage, with
// a context menu to edit or delete the person.
//
// Threading: GUI thread.
class FaceItemWidget : public QWidget
{
    Q_OBJECT

public:
    FaceItemWidget(int id, const QString &name, const QImage &face, QWidget *parent = nullptr);

    int id() const { return m_id; }
    QString name() const { return m_name; }
    QLabel *percentLabel() const { return m_percent; }

    // The menu the context-menu request opens (the caller owns it).
    QMenu *createMenu();

public slots:
    // Empty for a value below 0.
    void setValue(int value);

signals:
    void editMe();
    // Only after the user confirmed.
    void deleteMe();

private:
    void confirmDelete();

    qint32 m_id = -1;
    QString m_name;
    QLabel *m_percent = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_face = nullptr;
};
