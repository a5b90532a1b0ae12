/*
 * Implements the settings object: where its file lies, how it is created and how a change travels.
 * A setter compares the new value with the member, assigns it, emits the property's own signal and
 * then reports the name through changedProperty(); macros generate these bodies, except for the
 * language and the recent sources, which need extra rules. The recent sources are one string
 * property, split into a list on reading and joined again on writing. instance() loads the stored
 * values right after construction, while an object made directly holds the defaults until its
 * reload().
 */
#include "sorvexsettings.h"
#include "settingsproperty.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

// Applied both when the list is read and when a path is added.
const int maxRecentSources = 25;
// Must not occur inside an entry: a path containing it would come back as two entries.
const QString recentSeparator = QStringLiteral("\n");

// Texts the settings editor shows through the "Generic" and "SorvexLanguage" contexts,
// listed here so that the catalogues carry them.
[[maybe_unused]] const char *const translatableNames[] = {
    QT_TRANSLATE_NOOP("Generic", "Language"),
    QT_TRANSLATE_NOOP("Generic", "StartWithWindows"),
    QT_TRANSLATE_NOOP("Generic", "BatchPath"),
    QT_TRANSLATE_NOOP("Generic", "AutoStartBatchProcessing"),
    QT_TRANSLATE_NOOP("Generic", "BatchToOneFile"),
    QT_TRANSLATE_NOOP("Generic", "ResultsAsGraphic"),
    QT_TRANSLATE_NOOP("Generic", "ShowAUsInResults"),
    QT_TRANSLATE_NOOP("Generic", "ShowPoseAnglesInResults"),
    QT_TRANSLATE_NOOP("Generic", "GraphicSmoothing"),
    QT_TRANSLATE_NOOP("Generic", "GraphicHeight"),
    QT_TRANSLATE_NOOP("Generic", "ShowFacePoints"),
    QT_TRANSLATE_NOOP("Generic", "ShowFaceBox"),
    QT_TRANSLATE_NOOP("Generic", "ShowEyeTracking"),
    QT_TRANSLATE_NOOP("Generic", "ShowShadowMap"),
    QT_TRANSLATE_NOOP("Generic", "ShowFixations"),
    QT_TRANSLATE_NOOP("Generic", "FixationLength"),
    QT_TRANSLATE_NOOP("Generic", "Plume"),
    QT_TRANSLATE_NOOP("Generic", "EnableIpCamera"),
    QT_TRANSLATE_NOOP("Generic", "AutoStartCamera"),
    QT_TRANSLATE_NOOP("Generic", "ExportPath"),
    QT_TRANSLATE_NOOP("Generic", "RecordPath"),
    QT_TRANSLATE_NOOP("Generic", "LiveResultsTCPFeed"),
    QT_TRANSLATE_NOOP("Generic", "Penalty"),
    QT_TRANSLATE_NOOP("Generic", "RecentSourcesString"),
    QT_TRANSLATE_NOOP("Generic", "LastSession"),
    QT_TRANSLATE_NOOP("Generic", "LastBatchPath"),
    QT_TRANSLATE_NOOP("Generic", "VisibleHeaders"),
    QT_TRANSLATE_NOOP("Generic", "AllowMultipleInstances"),
    QT_TRANSLATE_NOOP("Generic", "1.Common"),
    QT_TRANSLATE_NOOP("Generic", "2.View"),
    QT_TRANSLATE_NOOP("Generic", "3.BatchProcessing"),
    QT_TRANSLATE_NOOP("Generic", "4.ET"),
    // Units of the class information "Suffix".
    QT_TRANSLATE_NOOP("Generic", "px"),
    QT_TRANSLATE_NOOP("Generic", "ms"),
    QT_TRANSLATE_NOOP("SorvexLanguage", "en_US"),
    QT_TRANSLATE_NOOP("SorvexLanguage", "ru_RU"),
};

QString moviesLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

} // namespace

QString settingsFolder()
{
    // Computed once and kept for the life of the process, so a later change of the documents
    // folder has no effect. The home folder stands in when the system names no documents folder.
    // The closing slash matters, because file and folder names are appended to the result
    // directly.
    static const QString folder = [] {
        QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (documents.isEmpty())
            documents = QDir::homePath();
        return documents + QStringLiteral("/Korvalis/Sorvex/");
    }();
    return folder;
}

QString settingsFile()
{
    return settingsFolder() + QStringLiteral("SorvexSettings.xml");
}

SorvexSettings::SorvexSettings(QObject *parent)
    : KXSettings(settingsFile(), true, parent, KXSettingsXml)
{
    // The member initialisers ran while the path defaults were still empty, so value and default
    // are both filled here; without the default, resetBatchPath() would set an empty path. The
    // direct assignment emits no signal and reports no change, unlike a call of the setter.
    m_batchPathDefault = m_batchPath = getDefBatchPath();
    m_exportPathDefault = m_exportPath = getDefExportPath();
    m_recordPathDefault = m_recordPath = getDefRecordPath();
    // Registers the enum under the short name that the property and its signal are declared with,
    // so that Qt can look the type up by that name.
    qRegisterMetaType<SorvexSettings::SorvexLanguage>("SorvexLanguage");
}

SorvexSettings *SorvexSettings::instance()
{
    static SorvexSettings *const settings = [] {
        auto *created = new SorvexSettings;
        // Runs inside the initialiser of the static, so nothing that reload() sets off may call
        // instance(): entering the initialiser again from the same thread is undefined.
        created->reload();
        return created;
    }();
    return settings;
}

// Only the getter and the reset are generated. resetLanguage() still goes through the setter
// below, which accepts the default because it is one of the two known values.
SORVEX_SETTING_ACCESSORS(SorvexSettings, SorvexSettings::SorvexLanguage, Language, m_language)

// Only the two known languages are ever stored; any other number is refused.
void SorvexSettings::setLanguage(SorvexLanguage value)
{
    // A stored or edited 7 ends here: the former language stays and no signal is sent.
    if (value != en_US && value != ru_RU)
        return;
    SORVEX_SETTING_STORE(Language, m_language, value)
}

// The last argument names the member, and the macros append Default, Minimum and Maximum to it, so
// those members must exist under exactly these names. Numbers are clamped before they are
// compared: setGraphicHeight(500) becomes 200, and if the height is 200 already, nothing is
// emitted.
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, StartWithWindows, m_startWithWindows)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, BatchPath, m_batchPath)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, AutoStartBatchProcessing,
                     m_autoStartBatchProcessing)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, BatchToOneFile, m_batchToOneFile)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ResultsAsGraphic, m_resultsAsGraphic)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowAUsInResults, m_showAUsInResults)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowPoseAnglesInResults, m_showPoseAnglesInResults)
SORVEX_NUMBER_SETTING(SorvexSettings, int, int, GraphicSmoothing, m_graphicSmoothing)
SORVEX_NUMBER_SETTING(SorvexSettings, int, int, GraphicHeight, m_graphicHeight)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowFacePoints, m_showFacePoints)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowFaceBox, m_showFaceBox)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowEyeTracking, m_showEyeTracking)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowShadowMap, m_showShadowMap)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, ShowFixations, m_showFixations)
SORVEX_NUMBER_SETTING(SorvexSettings, int, int, FixationLength, m_fixationLength)
SORVEX_NUMBER_SETTING(SorvexSettings, double, double, Plume, m_plume)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, EnableIpCamera, m_enableIpCamera)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, AutoStartCamera, m_autoStartCamera)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, ExportPath, m_exportPath)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, RecordPath, m_recordPath)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, LiveResultsTCPFeed, m_liveResultsTCPFeed)
SORVEX_NUMBER_SETTING(SorvexSettings, double, double, Penalty, m_penalty)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, RecentSourcesString,
                     m_recentSourcesString)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, LastSession, m_lastSession)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, LastBatchPath, m_lastBatchPath)
SORVEX_PLAIN_SETTING(SorvexSettings, QString, const QString &, VisibleHeaders, m_visibleHeaders)
SORVEX_PLAIN_SETTING(SorvexSettings, bool, bool, AllowMultipleInstances, m_allowMultipleInstances)

QStringList SorvexSettings::getRecentSources() const
{
    // A hand-edited file can hold thousands of entries; nobody can use more than the list keeps.
    return m_recentSourcesString.split(recentSeparator, Qt::SkipEmptyParts)
        .mid(0, maxRecentSources);
}

void SorvexSettings::addRecentSource(const QString &path)
{
    QStringList sources = getRecentSources();
    // A path already listed keeps its place instead of moving to the front, and the call ends
    // without a signal.
    if (sources.contains(path, Qt::CaseInsensitive))
        return;
    sources.prepend(path);
    // With 25 entries the new path makes 26 and the oldest one goes. Entries that the stored text
    // held beyond the first 25 are lost here too, since the list was read through
    // getRecentSources().
    while (sources.size() > maxRecentSources)
        sources.removeLast();
    storeRecentSources(sources.join(recentSeparator));
    emit changedRecentSources();
}

// Takes the list as it is, without limit or duplicate check; getRecentSources() later returns its
// first 25 entries that are not empty.
void SorvexSettings::setRecentSources(const QStringList &paths)
{
    storeRecentSources(paths.join(recentSeparator));
    emit changedRecentSources();
}

void SorvexSettings::storeRecentSources(const QString &text)
{
    if (text == m_recentSourcesString)
        return;
    // Assigned before the signal, so a slot that calls getRecentSources() already sees the new
    // list.
    m_recentSourcesString = text;
    emit changedRecentSourcesString(text);
    changedProperty(QStringLiteral("RecentSourcesString"));
}

QString SorvexSettings::getDefBatchPath() const
{
    return moviesLocation();
}

// Ends in a slash, unlike the two other defaults, which are the movies folder as Qt reports it.
QString SorvexSettings::getDefExportPath() const
{
    return moviesLocation() + QStringLiteral("/SorvexExport/");
}

QString SorvexSettings::getDefRecordPath() const
{
    return moviesLocation();
}
