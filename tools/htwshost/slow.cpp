/*
 * Blocks the calling thread for a bounded time and reports the time used in the answer.
 */
#include "slow.h"

#include <QThread>

bool Slow::processCommand(Referrer referrer, QJsonObject &result, QMap<QString, QString> &args)
{
    Q_UNUSED(referrer)
    QString name = QStringLiteral("ms");
    // Text that is no number counts as 0; 9000 is cut to 5000 and -5 raised to 0, so the cast to
    // ulong below gets no negative value.
    const int ms =
        qBound(0, argumentCaseInsensitive(args, name, QStringLiteral("200")).toInt(), 5000);
    QThread::msleep(ulong(ms));
    result.insert(QStringLiteral("slept"), ms);
    return true;
}

QString Slow::getDescription() const
{
    return QStringLiteral("Waits, then answers");
}

QMap<QString, QString> Slow::getArgumentDescriptions() const
{
    return createArgs({ { QStringLiteral("ms"), QStringLiteral("milliseconds to wait") } });
}
