#pragma once

#include <QList>
#include <QString>

namespace AfeImage {

// One named value of a neutral-face calibration. The system treats lists of these as
// opaque: it only hands what SorvexEngine::CalcTestAUs returned to SorvexEngine::SetInit.
struct AUDictionaryItem
{
    QString name;
    double value = 0.0;
};

using AUDictionary = QList<AUDictionaryItem>;

} // namespace AfeImage
