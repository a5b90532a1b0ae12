#pragma once

#include <QObject>
#include <QStringList>

// The emotion analysis worker. The enumeration Emotion fixes the order of every
// six-value emotion vector in the program; its keys are the internal emotion names
// (results-table columns, false-sample names, rule-table blocks).
class AfeProcessingThread : public QObject
{
    Q_OBJECT

public:
    enum Emotion { anger = 0, disgust, fear, happy, sadness, surprise };
    Q_ENUM(Emotion)

    explicit AfeProcessingThread(QObject *parent = nullptr);

    // The six keys of Emotion in value order. The first call reads them from the meta
    // object into a cache; the constructor makes that call so the cache is filled on the
    // GUI thread before any worker thread reads it.
    static QStringList emotionNames();
};
