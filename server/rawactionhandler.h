#pragma once

#include "sorvex_server_export.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class HttpResponse;

// A raw handler of KHttpServer: takes the requests whose path begins with "/" and its name
// (letter case ignored) and writes the whole reply itself. One that returns false must not
// have written anything.
//
// Threading: action runs on the HTTP connection threads, possibly several at once.
class SORVEX_SERVER_EXPORT RawActionHandler : public QObject
{
    Q_OBJECT
public:
    explicit RawActionHandler(const QString &name = QString());
    QString name() const { return m_name; }

    virtual bool action(QMap<QString, QString> &args, QByteArray &body, HttpResponse &response);

private:
    QString m_name;
};
