#pragma once

#include "sorvex_server_export.h"

#include <QList>
#include <QObject>
#include <QString>

// A section of the command reference: a title, a description and subsections. Commands point
// to their category; the category does not know them and owns no subcategory.
//
// Threading: filled by the host before the server starts, read-only afterwards.
class SORVEX_SERVER_EXPORT HTWSCommandCategory : public QObject
{
    Q_OBJECT
public:
    explicit HTWSCommandCategory(QObject *parent = nullptr);
    HTWSCommandCategory(const QString &name, const QString &description,
                        const QList<HTWSCommandCategory *> &subcategories = {},
                        QObject *parent = nullptr);

    QString name;
    QString description;
    QList<HTWSCommandCategory *> subcategories;
};
