#pragma once

#include <QObject>
#include <QString>

class AfeProcessingThread;
class FaceIdentifierThread;

// The long-lived parts of the analysis core: the shared emotion analysis worker and the
// identification worker on the person database "Database/" of the data folder. Constructing
// the model first starts the live results feed, then makes the data folder. Created by the
// first call of any accessor and never destroyed; its workers run until the process ends.
//
// Threading: the accessors and the construction belong to the GUI thread (the lazy
// construction takes no lock); the workers' own threads start inside the constructor.
class SorvexModel : public QObject
{
    Q_OBJECT
public:
    static SorvexModel *instance();
    // True once the first accessor has created the model.
    static bool exists();
    static AfeProcessingThread *processingThread();
    static FaceIdentifierThread *faceIdentifierThread();
    // settingsFolder(), which ends in "/Korvalis/Sorvex/", once the model has made it; empty
    // until then.
    static QString dataFolder();

private:
    SorvexModel();

    AfeProcessingThread *m_processingThread = nullptr;
    FaceIdentifierThread *m_faceIdentifierThread = nullptr;
};
