/*
 * Supplies defaults, so that a command has to implement only processCommand, plus helpers for
 * reading arguments and building description maps. The name comes from Qt's meta object.
 */
#include "htwscommand.h"

#include "serverutils.h"

HTWSCommand::HTWSCommand(QObject *parent, HTWSCommandCategory *category)
    : QObject(parent), m_category(category)
{ }

// metaObject is virtual, so this names the derived class; a subclass without Q_OBJECT would answer
// with its parent's name.
QString HTWSCommand::name() const
{
    return QString::fromLatin1(metaObject()->className()).toLower();
}

bool HTWSCommand::isSecret() const
{
    return false;
}

// Drops the body, so a command that does not override this answers alike with and without one.
bool HTWSCommand::processCommandWithBody(Referrer referrer, QJsonObject &result,
                                         QMap<QString, QString> &args, QByteArray &body)
{
    Q_UNUSED(body)
    return processCommand(referrer, result, args);
}

QString HTWSCommand::getDescription() const
{
    return QString();
}

QMap<QString, QString> HTWSCommand::getArgumentDescriptions() const
{
    return {};
}

QMap<QString, QString> HTWSCommand::getReturnsDescriptions() const
{
    return {};
}

// Scans the map because its own lookup is case-sensitive. If both A and a are present, A wins, as
// it sorts first.
QString HTWSCommand::argumentCaseInsensitive(QMap<QString, QString> &args, QString &name,
                                             QString defaultValue)
{
    for (auto it = args.cbegin(); it != args.cend(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return defaultValue;
}

// A name listed twice keeps its last description.
QMap<QString, QString> HTWSCommand::createArgs(QList<ArgumentInfo> &&list)
{
    QMap<QString, QString> map;
    for (const ArgumentInfo &info : list)
        map.insert(info.name, info.description);
    return map;
}

// The order of names sets the preference. An argument with an empty value counts as found;
// foundName stays untouched on failure.
QVariant HTWSCommand::getAnyArgumentOrErrorIfNeeded(QStringList names, QString &foundName,
                                                    QJsonObject &result,
                                                    QMap<QString, QString> &args)
{
    for (const QString &name : qAsConst(names)) {
        const auto found = args.constFind(name);
        if (found != args.constEnd()) {
            foundName = name;
            return QVariant(found.value());
        }
    }
    result.insert(kReplyError,
                  QStringLiteral("Please specify any of ") +
                      ServerUtils::join(names, QStringLiteral(" or "), QStringLiteral("'"),
                                        QStringLiteral("'")) +
                      QStringLiteral(" as an argument"));
    return QVariant();
}
