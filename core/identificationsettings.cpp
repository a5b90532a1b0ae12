/*
 * Supplies the bodies for the options declared in the header, and the one shared object. Macros
 * generate the functions of each property, and instance() creates the object and loads the stored
 * values into it on the first call.
 */
#include "identificationsettings.h"
#include "settingsproperty.h"
#include "sorvexsettings.h"

#include <QCoreApplication>

namespace {

// Names the settings editor shows through the "Generic" context, listed here so that the
// catalogues carry them.
[[maybe_unused]] const char *const translatableNames[] = {
    QT_TRANSLATE_NOOP("Generic", "IsIdentificationEnabled"),
    QT_TRANSLATE_NOOP("Generic", "IdentificationThreshold"),
    QT_TRANSLATE_NOOP("Generic", "CheckForBlur"),
    QT_TRANSLATE_NOOP("Generic", "BlurThreshold"),
    QT_TRANSLATE_NOOP("Generic", "CheckAngles"),
    QT_TRANSLATE_NOOP("Generic", "MaxAngleX"),
    QT_TRANSLATE_NOOP("Generic", "MaxAngleY"),
    QT_TRANSLATE_NOOP("Generic", "MaxAngleZ"),
    QT_TRANSLATE_NOOP("Generic", "CheckAUs"),
    QT_TRANSLATE_NOOP("Generic", "MaxAUValue"),
};

} // namespace

IdentificationSettings::IdentificationSettings(QObject *parent)
    : KXSettings(settingsFolder() + QStringLiteral("Identification.xml"), true, parent,
                 KXSettingsXml)
{ }

IdentificationSettings *IdentificationSettings::instance()
{
    // reload() comes after construction because the member initialisers run after the KXSettings
    // constructor: values loaded by that constructor would be overwritten with the defaults.
    static IdentificationSettings *const settings = [] {
        auto *created = new IdentificationSettings;
        created->reload();
        return created;
    }();
    return settings;
}

// Switches use the plain form and numbers the one for clamped values. The name must match the
// accessors in the header, and the last argument the member that holds the value; a new property
// needs a line here as well.
SORVEX_PLAIN_SETTING(IdentificationSettings, bool, bool, IsIdentificationEnabled,
                     m_isIdentificationEnabled)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, IdentificationThreshold,
                      m_identificationThreshold)
SORVEX_PLAIN_SETTING(IdentificationSettings, bool, bool, CheckForBlur, m_checkForBlur)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, BlurThreshold, m_blurThreshold)
SORVEX_PLAIN_SETTING(IdentificationSettings, bool, bool, CheckAngles, m_checkAngles)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, MaxAngleX, m_maxAngleX)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, MaxAngleY, m_maxAngleY)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, MaxAngleZ, m_maxAngleZ)
SORVEX_PLAIN_SETTING(IdentificationSettings, bool, bool, CheckAUs, m_checkAUs)
SORVEX_NUMBER_SETTING(IdentificationSettings, int, int, MaxAUValue, m_maxAUValue)
