#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One person of the identification database. A plain value: the images are implicitly shared,
// so copies are cheap and stay valid whatever happens to the database afterwards.
struct UserRecord
{
    int id = -1; // position of the person's folder in the database, from 0
    QString name; // from the person's ".name" file, empty when there is none
    QList<QImage> images; // the face images as loaded
    QUuid guid; // the folder name read as an identifier, null when it is none

    // False for the empty record that a failed look-up returns.
    bool isValid() const { return id >= 0; }
};

Q_DECLARE_METATYPE(UserRecord)
