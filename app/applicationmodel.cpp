#include "applicationmodel.h"

#include "sorvexsettings.h"

namespace ApplicationModel {

QObject *ensure()
{
    return nullptr;
}

void shutDown() { }

QString dataFolder()
{
    return settingsFolder();
}

} // namespace ApplicationModel
