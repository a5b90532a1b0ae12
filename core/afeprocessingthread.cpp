#include "afeprocessingthread.h"

#include <QMetaEnum>

AfeProcessingThread::AfeProcessingThread(QObject *parent)
    : QObject(parent)
{
    emotionNames();
}

QStringList AfeProcessingThread::emotionNames()
{
    static const QStringList names = [] {
        QStringList keys;
        const QMetaObject &meta = AfeProcessingThread::staticMetaObject;
        const QMetaEnum emotions = meta.enumerator(meta.indexOfEnumerator("Emotion"));
        for (int i = 0; i < emotions.keyCount(); ++i)
            keys << QString::fromLatin1(emotions.key(i));
        return keys;
    }();
    return names;
}
