#pragma once

#include "sorvex_server_export.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

// A JSON handler of KHttpServer: takes the requests whose path begins with "/" and its name
// (letter case ignored) and fills the reply object.
//
// Threading: action runs on the HTTP connection threads, possibly several at once.
class SORVEX_SERVER_EXPORT ActionHandler : public QObject
{
    Q_OBJECT
public:
    explicit ActionHandler(const QString &name = QString());
    QString name() const { return m_name; }

    // Fills the result object; returns whether the request was handled. The base does nothing.
    virtual bool action(QMap<QString, QString> &args, QByteArray &body, QJsonObject &result);

private:
    QString m_name;
};
