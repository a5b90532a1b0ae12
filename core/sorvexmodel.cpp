/*
 * Keeps the one SorvexModel behind a file-local pointer and reaches its workers through static
 * accessors, so the first request for a worker starts everything; exists() and dataFolder() only
 * look and create nothing.
 */
#include "sorvexmodel.h"

#include "afeexchange.h"
#include "afeprocessingthread.h"
#include "faceidentifierthread.h"
#include "fileutilities.h"
#include "sorvexsettings.h"

namespace {
SorvexModel *model = nullptr;
QString dataFolderPath;
} // namespace

SorvexModel::SorvexModel() : QObject(nullptr)
{
    AfeExchange::ensureStarted();
    dataFolderPath = settingsFolder();
    FileUtilities::createIfNotExists(dataFolderPath);
    m_processingThread = new AfeProcessingThread(nullptr);
    m_faceIdentifierThread =
        new FaceIdentifierThread(dataFolderPath + QStringLiteral("Database/"), nullptr);
}

SorvexModel *SorvexModel::instance()
{
    // model is set only after the constructor returns, so code run by the constructor must not
    // call instance(): it would construct a second model.
    if (!model)
        model = new SorvexModel;
    return model;
}

bool SorvexModel::exists()
{
    return model != nullptr;
}

AfeProcessingThread *SorvexModel::processingThread()
{
    return instance()->m_processingThread;
}

FaceIdentifierThread *SorvexModel::faceIdentifierThread()
{
    return instance()->m_faceIdentifierThread;
}

QString SorvexModel::dataFolder()
{
    return dataFolderPath;
}
