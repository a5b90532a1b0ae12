#include "applicationmodel.h"

#include "afeexchange.h"
#include "afeprocessingthread.h"
#include "faceidentifierthread.h"
#include "sorvexmodel.h"

namespace {

void stopWorker(KXThread *worker)
{
    if (!worker)
        return;
    worker->finish();
    worker->wait();
}

} // namespace

namespace ApplicationModel {

QObject *ensure()
{
    return SorvexModel::instance();
}

void shutDown()
{
    // The model itself is never destroyed; only its threads must be gone before exit.
    if (SorvexModel::exists()) {
        stopWorker(SorvexModel::processingThread());
        stopWorker(SorvexModel::faceIdentifierThread());
    }
    if (AfeExchange *feed = AfeExchange::instance())
        feed->stop();
}

} // namespace ApplicationModel
