#pragma once

#include "sorvex_server_export.h"

#include "argumentinfo.h"
#include "referrer.h"
#include "replykeys.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class HTWSCommandCategory;

// The base of every command of the command server. A command is named after its class, in
// lower case; it writes its reply keys into the result object and returns whether it
// succeeded (the server sets "result" from that).
//
// Threading: a command may be called from the server's thread (WebSocket messages) and from
// the HTTP connection threads at the same time; a command that keeps state guards it.
class SORVEX_SERVER_EXPORT HTWSCommand : public QObject
{
    Q_OBJECT
public:
    explicit HTWSCommand(QObject *parent = nullptr, HTWSCommandCategory *category = nullptr);

    virtual QString name() const;
    virtual bool isSecret() const;
    virtual bool processCommand(Referrer referrer, QJsonObject &result,
                                QMap<QString, QString> &args) = 0;
    virtual bool processCommandWithBody(Referrer referrer, QJsonObject &result,
                                        QMap<QString, QString> &args, QByteArray &body);
    virtual QString getDescription() const;
    virtual QMap<QString, QString> getArgumentDescriptions() const;
    virtual QMap<QString, QString> getReturnsDescriptions() const;

    HTWSCommandCategory *category() const { return m_category; }
    void setCategory(HTWSCommandCategory *category) { m_category = category; }

    // The value of the first argument (in the map's order) whose name equals name without
    // regard to case; the default when there is none.
    static QString argumentCaseInsensitive(QMap<QString, QString> &args, QString &name,
                                           QString defaultValue = QString());

protected:
    static QMap<QString, QString> createArgs(QList<ArgumentInfo> &&list);
    // The first of the names present in args (letter case counts); otherwise an "error" and
    // an invalid QVariant.
    static QVariant getAnyArgumentOrErrorIfNeeded(QStringList names, QString &foundName,
                                                  QJsonObject &result,
                                                  QMap<QString, QString> &args);

private:
    HTWSCommandCategory *m_category = nullptr;
};
