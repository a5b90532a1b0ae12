/*
 * Holds each application setting as a value and its default and publishes it as a Qt property, so
 * that code can use typed methods and an editor can work through the meta-object. The method
 * bodies are generated in the source file from the member names. A new property therefore needs
 * its class information, the Q_PROPERTY line, four declarations, the members and a macro line
 * there. The class information repeats defaults and ranges as text which the compiler does not
 * compare with the members, so both have to be changed together.
 */
#pragma once

#include "kxsettings.h"

#include <QString>
#include <QStringList>

// The folder of the settings files and of the application's data: the user's documents
// folder followed by "/Korvalis/Sorvex/". Computed on the first call; any thread may call.
QString settingsFolder();
// settingsFolder() followed by "SorvexSettings.xml".
QString settingsFile();

// The application settings, stored in settingsFile(). Each property P has getP, setP,
// resetP and the signal changedP; a setter clamps numbers to the range in the class info,
// ignores an unchanged value and stores the file after a change.
//
// Threading: lives on the GUI thread and is read and changed only there. A worker that needs
// a setting per frame keeps its own atomic copy, updated by the change signal.
class SorvexSettings : public KXSettings
{
    Q_OBJECT
    // One line per entry; moc reads these as plain text.
    // clang-format off
    Q_CLASSINFO("LanguageCategory", "1.Common")
    Q_CLASSINFO("LanguageDefault", "SorvexLanguage::ru_RU")
    Q_CLASSINFO("LanguageEditable", "true")
    Q_CLASSINFO("StartWithWindowsCategory", "1.Common")
    Q_CLASSINFO("StartWithWindowsDefault", "false")
    Q_CLASSINFO("StartWithWindowsEditable", "true")
    Q_CLASSINFO("BatchPathCategory", "3.BatchProcessing")
    Q_CLASSINFO("BatchPathDefault", "getDefBatchPath()")
    Q_CLASSINFO("BatchPathSpecialType", "PickFolder")
    Q_CLASSINFO("BatchPathEditable", "true")
    Q_CLASSINFO("AutoStartBatchProcessingCategory", "3.BatchProcessing")
    Q_CLASSINFO("AutoStartBatchProcessingDefault", "false")
    Q_CLASSINFO("AutoStartBatchProcessingEditable", "true")
    Q_CLASSINFO("BatchToOneFileCategory", "3.BatchProcessing")
    Q_CLASSINFO("BatchToOneFileDefault", "false")
    Q_CLASSINFO("BatchToOneFileEditable", "true")
    Q_CLASSINFO("ResultsAsGraphicCategory", "2.View")
    Q_CLASSINFO("ResultsAsGraphicDefault", "true")
    Q_CLASSINFO("ResultsAsGraphicEditable", "true")
    Q_CLASSINFO("ShowAUsInResultsCategory", "2.View")
    Q_CLASSINFO("ShowAUsInResultsDefault", "true")
    Q_CLASSINFO("ShowAUsInResultsEditable", "true")
    Q_CLASSINFO("ShowPoseAnglesInResultsCategory", "2.View")
    Q_CLASSINFO("ShowPoseAnglesInResultsDefault", "true")
    Q_CLASSINFO("ShowPoseAnglesInResultsEditable", "true")
    Q_CLASSINFO("GraphicSmoothingCategory", "2.View")
    Q_CLASSINFO("GraphicSmoothingDefault", "3")
    Q_CLASSINFO("GraphicSmoothingMinimum", "1")
    Q_CLASSINFO("GraphicSmoothingMaximum", "10")
    Q_CLASSINFO("GraphicSmoothingStep", "1")
    Q_CLASSINFO("GraphicSmoothingEditable", "true")
    Q_CLASSINFO("GraphicHeightCategory", "2.View")
    Q_CLASSINFO("GraphicHeightDefault", "50")
    Q_CLASSINFO("GraphicHeightMinimum", "20")
    Q_CLASSINFO("GraphicHeightMaximum", "200")
    Q_CLASSINFO("GraphicHeightStep", "1")
    Q_CLASSINFO("GraphicHeightSuffix", "px")
    Q_CLASSINFO("GraphicHeightEditable", "true")
    Q_CLASSINFO("ShowFacePointsCategory", "2.View")
    Q_CLASSINFO("ShowFacePointsDefault", "true")
    Q_CLASSINFO("ShowFacePointsEditable", "true")
    Q_CLASSINFO("ShowFaceBoxCategory", "2.View")
    Q_CLASSINFO("ShowFaceBoxDefault", "true")
    Q_CLASSINFO("ShowFaceBoxEditable", "true")
    Q_CLASSINFO("ShowEyeTrackingCategory", "4.ET")
    Q_CLASSINFO("ShowEyeTrackingDefault", "false")
    Q_CLASSINFO("ShowEyeTrackingNotVisible", "true")
    Q_CLASSINFO("ShowEyeTrackingEditable", "true")
    Q_CLASSINFO("ShowShadowMapCategory", "4.ET")
    Q_CLASSINFO("ShowShadowMapDefault", "false")
    Q_CLASSINFO("ShowShadowMapNotVisible", "true")
    Q_CLASSINFO("ShowShadowMapEditable", "true")
    Q_CLASSINFO("ShowFixationsCategory", "4.ET")
    Q_CLASSINFO("ShowFixationsDefault", "false")
    Q_CLASSINFO("ShowFixationsNotVisible", "true")
    Q_CLASSINFO("ShowFixationsEditable", "true")
    Q_CLASSINFO("FixationLengthCategory", "4.ET")
    Q_CLASSINFO("FixationLengthDefault", "180")
    Q_CLASSINFO("FixationLengthMinimum", "20")
    Q_CLASSINFO("FixationLengthMaximum", "500")
    Q_CLASSINFO("FixationLengthStep", "1")
    Q_CLASSINFO("FixationLengthSuffix", "ms")
    Q_CLASSINFO("FixationLengthSpecialType", "Slider")
    Q_CLASSINFO("FixationLengthEditable", "true")
    Q_CLASSINFO("PlumeCategory", "4.ET")
    Q_CLASSINFO("PlumeDefault", "5.0")
    Q_CLASSINFO("PlumeMinimum", "1.0")
    Q_CLASSINFO("PlumeMaximum", "30.0")
    Q_CLASSINFO("PlumeStep", "5.0")
    Q_CLASSINFO("PlumeEditable", "true")
    Q_CLASSINFO("EnableIpCameraCategory", "1.Common")
    Q_CLASSINFO("EnableIpCameraDefault", "true")
    Q_CLASSINFO("EnableIpCameraEditable", "true")
    Q_CLASSINFO("AutoStartCameraCategory", "1.Common")
    Q_CLASSINFO("AutoStartCameraDefault", "false")
    Q_CLASSINFO("AutoStartCameraEditable", "true")
    Q_CLASSINFO("ExportPathCategory", "1.Common")
    Q_CLASSINFO("ExportPathDefault", "getDefExportPath()")
    Q_CLASSINFO("ExportPathSpecialType", "PickFolder")
    Q_CLASSINFO("ExportPathEditable", "true")
    Q_CLASSINFO("RecordPathCategory", "1.Common")
    Q_CLASSINFO("RecordPathDefault", "getDefRecordPath()")
    Q_CLASSINFO("RecordPathSpecialType", "PickFolder")
    Q_CLASSINFO("RecordPathEditable", "true")
    Q_CLASSINFO("LiveResultsTCPFeedCategory", "1.Common")
    Q_CLASSINFO("LiveResultsTCPFeedDefault", "false")
    Q_CLASSINFO("LiveResultsTCPFeedEditable", "true")
    Q_CLASSINFO("PenaltyCategory", "1.Common")
    Q_CLASSINFO("PenaltyDefault", "0.2")
    Q_CLASSINFO("PenaltyMinimum", "0.01")
    Q_CLASSINFO("PenaltyMaximum", "100.0")
    Q_CLASSINFO("PenaltyStep", "0.01")
    Q_CLASSINFO("PenaltyEditable", "true")
    Q_CLASSINFO("RecentSourcesStringDefault", "\"\"")
    Q_CLASSINFO("RecentSourcesStringNotVisible", "true")
    Q_CLASSINFO("RecentSourcesStringEditable", "true")
    Q_CLASSINFO("LastSessionDefault", "\"\"")
    Q_CLASSINFO("LastSessionNotVisible", "true")
    Q_CLASSINFO("LastSessionEditable", "true")
    Q_CLASSINFO("LastBatchPathDefault", "\"\"")
    Q_CLASSINFO("LastBatchPathNotVisible", "true")
    Q_CLASSINFO("LastBatchPathEditable", "true")
    Q_CLASSINFO("VisibleHeadersDefault", "\"empty\"")
    Q_CLASSINFO("VisibleHeadersNotVisible", "true")
    Q_CLASSINFO("VisibleHeadersEditable", "true")
    Q_CLASSINFO("AllowMultipleInstancesCategory", "1.Common")
    Q_CLASSINFO("AllowMultipleInstancesDefault", "false")
    Q_CLASSINFO("AllowMultipleInstancesEditable", "true")

    Q_PROPERTY(SorvexLanguage Language READ getLanguage WRITE setLanguage RESET resetLanguage NOTIFY changedLanguage)
    Q_PROPERTY(bool StartWithWindows READ getStartWithWindows WRITE setStartWithWindows RESET resetStartWithWindows NOTIFY changedStartWithWindows)
    Q_PROPERTY(QString BatchPath READ getBatchPath WRITE setBatchPath RESET resetBatchPath NOTIFY changedBatchPath)
    Q_PROPERTY(bool AutoStartBatchProcessing READ getAutoStartBatchProcessing WRITE setAutoStartBatchProcessing RESET resetAutoStartBatchProcessing NOTIFY changedAutoStartBatchProcessing)
    Q_PROPERTY(bool BatchToOneFile READ getBatchToOneFile WRITE setBatchToOneFile RESET resetBatchToOneFile NOTIFY changedBatchToOneFile)
    Q_PROPERTY(bool ResultsAsGraphic READ getResultsAsGraphic WRITE setResultsAsGraphic RESET resetResultsAsGraphic NOTIFY changedResultsAsGraphic)
    Q_PROPERTY(bool ShowAUsInResults READ getShowAUsInResults WRITE setShowAUsInResults RESET resetShowAUsInResults NOTIFY changedShowAUsInResults)
    Q_PROPERTY(bool ShowPoseAnglesInResults READ getShowPoseAnglesInResults WRITE setShowPoseAnglesInResults RESET resetShowPoseAnglesInResults NOTIFY changedShowPoseAnglesInResults)
    Q_PROPERTY(int GraphicSmoothing READ getGraphicSmoothing WRITE setGraphicSmoothing RESET resetGraphicSmoothing NOTIFY changedGraphicSmoothing)
    Q_PROPERTY(int GraphicHeight READ getGraphicHeight WRITE setGraphicHeight RESET resetGraphicHeight NOTIFY changedGraphicHeight)
    Q_PROPERTY(bool ShowFacePoints READ getShowFacePoints WRITE setShowFacePoints RESET resetShowFacePoints NOTIFY changedShowFacePoints)
    Q_PROPERTY(bool ShowFaceBox READ getShowFaceBox WRITE setShowFaceBox RESET resetShowFaceBox NOTIFY changedShowFaceBox)
    Q_PROPERTY(bool ShowEyeTracking READ getShowEyeTracking WRITE setShowEyeTracking RESET resetShowEyeTracking NOTIFY changedShowEyeTracking)
    Q_PROPERTY(bool ShowShadowMap READ getShowShadowMap WRITE setShowShadowMap RESET resetShowShadowMap NOTIFY changedShowShadowMap)
    Q_PROPERTY(bool ShowFixations READ getShowFixations WRITE setShowFixations RESET resetShowFixations NOTIFY changedShowFixations)
    Q_PROPERTY(int FixationLength READ getFixationLength WRITE setFixationLength RESET resetFixationLength NOTIFY changedFixationLength)
    Q_PROPERTY(double Plume READ getPlume WRITE setPlume RESET resetPlume NOTIFY changedPlume)
    Q_PROPERTY(bool EnableIpCamera READ getEnableIpCamera WRITE setEnableIpCamera RESET resetEnableIpCamera NOTIFY changedEnableIpCamera)
    Q_PROPERTY(bool AutoStartCamera READ getAutoStartCamera WRITE setAutoStartCamera RESET resetAutoStartCamera NOTIFY changedAutoStartCamera)
    Q_PROPERTY(QString ExportPath READ getExportPath WRITE setExportPath RESET resetExportPath NOTIFY changedExportPath)
    Q_PROPERTY(QString RecordPath READ getRecordPath WRITE setRecordPath RESET resetRecordPath NOTIFY changedRecordPath)
    Q_PROPERTY(bool LiveResultsTCPFeed READ getLiveResultsTCPFeed WRITE setLiveResultsTCPFeed RESET resetLiveResultsTCPFeed NOTIFY changedLiveResultsTCPFeed)
    Q_PROPERTY(double Penalty READ getPenalty WRITE setPenalty RESET resetPenalty NOTIFY changedPenalty)
    Q_PROPERTY(QString RecentSourcesString READ getRecentSourcesString WRITE setRecentSourcesString RESET resetRecentSourcesString NOTIFY changedRecentSourcesString)
    Q_PROPERTY(QString LastSession READ getLastSession WRITE setLastSession RESET resetLastSession NOTIFY changedLastSession)
    Q_PROPERTY(QString LastBatchPath READ getLastBatchPath WRITE setLastBatchPath RESET resetLastBatchPath NOTIFY changedLastBatchPath)
    Q_PROPERTY(QString VisibleHeaders READ getVisibleHeaders WRITE setVisibleHeaders RESET resetVisibleHeaders NOTIFY changedVisibleHeaders)
    Q_PROPERTY(bool AllowMultipleInstances READ getAllowMultipleInstances WRITE setAllowMultipleInstances RESET resetAllowMultipleInstances NOTIFY changedAllowMultipleInstances)
    // clang-format on

public:
    // A fixed underlying type: the settings editor writes the property from any number, and
    // the setter can refuse one outside the list only if holding it is defined.
    enum SorvexLanguage : int { en_US = 0, ru_RU = 1 };
    // Puts the enumerator names into the meta-object, so that "ru_RU" and 1 can be converted into
    // each other by code that knows only the property. Renaming an enumerator changes that text as
    // well.
    Q_ENUM(SorvexLanguage)

    // Constructs on settingsFile() with the defaults; reload() reads the stored values.
    explicit SorvexSettings(QObject *parent = nullptr);

    // The process-wide object, created and loaded by the first call, never destroyed.
    static SorvexSettings *instance();

    // The getters return the member as it stands, without reading the file. Their return types
    // must equal the Type given to the macro in the source file, or the definitions no longer
    // match these declarations.
    Q_INVOKABLE SorvexLanguage getLanguage() const;
    Q_INVOKABLE bool getStartWithWindows() const;
    // Before a path is loaded or set, this is the default the constructor computed.
    Q_INVOKABLE QString getBatchPath() const;
    Q_INVOKABLE bool getAutoStartBatchProcessing() const;
    Q_INVOKABLE bool getBatchToOneFile() const;
    Q_INVOKABLE bool getResultsAsGraphic() const;
    Q_INVOKABLE bool getShowAUsInResults() const;
    Q_INVOKABLE bool getShowPoseAnglesInResults() const;
    // Lies within 1 to 10 at all times: the default 3 is inside and the setter clamps the rest, so
    // a caller can divide by it.
    Q_INVOKABLE int getGraphicSmoothing() const;
    // Between 20 and 200, in the unit "px" of the class information.
    Q_INVOKABLE int getGraphicHeight() const;
    Q_INVOKABLE bool getShowFacePoints() const;
    Q_INVOKABLE bool getShowFaceBox() const;
    Q_INVOKABLE bool getShowEyeTracking() const;
    Q_INVOKABLE bool getShowShadowMap() const;
    Q_INVOKABLE bool getShowFixations() const;
    // Between 20 and 500, in the unit "ms" of the class information.
    Q_INVOKABLE int getFixationLength() const;
    Q_INVOKABLE double getPlume() const;
    Q_INVOKABLE bool getEnableIpCamera() const;
    Q_INVOKABLE bool getAutoStartCamera() const;
    Q_INVOKABLE QString getExportPath() const;
    // The text as stored; nothing here checks that the folder exists.
    Q_INVOKABLE QString getRecordPath() const;
    Q_INVOKABLE bool getLiveResultsTCPFeed() const;
    // At least 0.01, so never zero or negative.
    Q_INVOKABLE double getPenalty() const;
    // The whole stored text, which can hold more entries than the 25 that getRecentSources()
    // returns.
    Q_INVOKABLE QString getRecentSourcesString() const;
    Q_INVOKABLE QString getLastSession() const;
    Q_INVOKABLE QString getLastBatchPath() const;
    // Returns the word "empty" until another text is stored, so isEmpty() does not tell whether
    // headers were ever saved.
    Q_INVOKABLE QString getVisibleHeaders() const;
    Q_INVOKABLE bool getAllowMultipleInstances() const;

    // Written by hand rather than generated: a number other than 0 or 1 is refused, not moved to
    // the nearest language.
    Q_INVOKABLE void setLanguage(SorvexLanguage value);
    // The setters assign first and emit afterwards, so a slot that calls the getter sees the new
    // value. A slot that sets the same value again ends at the comparison, which keeps two objects
    // bound to each other from calling back and forth without end.
    Q_INVOKABLE void setStartWithWindows(bool value);
    // Keeps the text exactly as given, with no slash added or removed. The comparison is exact, so
    // the same folder in different letter case counts as a change.
    Q_INVOKABLE void setBatchPath(const QString &value);
    Q_INVOKABLE void setAutoStartBatchProcessing(bool value);
    Q_INVOKABLE void setBatchToOneFile(bool value);
    Q_INVOKABLE void setResultsAsGraphic(bool value);
    Q_INVOKABLE void setShowAUsInResults(bool value);
    Q_INVOKABLE void setShowPoseAnglesInResults(bool value);
    // 0 becomes 1 and 25 becomes 10; the clamped value is what gets compared, stored and sent.
    Q_INVOKABLE void setGraphicSmoothing(int value);
    // After setGraphicHeight(500) the height is 200, and setGraphicHeight(300) then changes
    // nothing, since it is clamped to 200 too.
    Q_INVOKABLE void setGraphicHeight(int value);
    Q_INVOKABLE void setShowFacePoints(bool value);
    Q_INVOKABLE void setShowFaceBox(bool value);
    Q_INVOKABLE void setShowEyeTracking(bool value);
    Q_INVOKABLE void setShowShadowMap(bool value);
    Q_INVOKABLE void setShowFixations(bool value);
    // 10 becomes 20 and 600 becomes 500.
    Q_INVOKABLE void setFixationLength(int value);
    // A value that is not a number becomes the minimum 1.0. Values between the limits are not
    // rounded to the step of 5.0, so 7.3 stays 7.3.
    Q_INVOKABLE void setPlume(double value);
    Q_INVOKABLE void setEnableIpCamera(bool value);
    Q_INVOKABLE void setAutoStartCamera(bool value);
    Q_INVOKABLE void setExportPath(const QString &value);
    Q_INVOKABLE void setRecordPath(const QString &value);
    Q_INVOKABLE void setLiveResultsTCPFeed(bool value);
    // 0 and negative values become 0.01, and infinity becomes 100.0.
    Q_INVOKABLE void setPenalty(double value);
    // Replaces the text behind the recent sources without limiting it. Only
    // changedRecentSourcesString is emitted, not changedRecentSources, so a view that listens to
    // the latter alone is not told.
    Q_INVOKABLE void setRecentSourcesString(const QString &value);
    Q_INVOKABLE void setLastSession(const QString &value);
    Q_INVOKABLE void setLastBatchPath(const QString &value);
    Q_INVOKABLE void setVisibleHeaders(const QString &value);
    Q_INVOKABLE void setAllowMultipleInstances(bool value);

    // The resets call the setter with the default. A reset therefore emits and stores like any
    // other change, and does nothing when the default is already in place.
    Q_INVOKABLE void resetLanguage();
    Q_INVOKABLE void resetStartWithWindows();
    // Returns to the path computed when the object was constructed, not to a fresh call of
    // getDefBatchPath().
    Q_INVOKABLE void resetBatchPath();
    Q_INVOKABLE void resetAutoStartBatchProcessing();
    Q_INVOKABLE void resetBatchToOneFile();
    Q_INVOKABLE void resetResultsAsGraphic();
    Q_INVOKABLE void resetShowAUsInResults();
    Q_INVOKABLE void resetShowPoseAnglesInResults();
    // Passes through the clamp like any number, so a default outside the range would end up at the
    // nearer limit.
    Q_INVOKABLE void resetGraphicSmoothing();
    Q_INVOKABLE void resetGraphicHeight();
    Q_INVOKABLE void resetShowFacePoints();
    Q_INVOKABLE void resetShowFaceBox();
    Q_INVOKABLE void resetShowEyeTracking();
    Q_INVOKABLE void resetShowShadowMap();
    Q_INVOKABLE void resetShowFixations();
    Q_INVOKABLE void resetFixationLength();
    Q_INVOKABLE void resetPlume();
    Q_INVOKABLE void resetEnableIpCamera();
    Q_INVOKABLE void resetAutoStartCamera();
    Q_INVOKABLE void resetExportPath();
    Q_INVOKABLE void resetRecordPath();
    Q_INVOKABLE void resetLiveResultsTCPFeed();
    Q_INVOKABLE void resetPenalty();
    // Like setRecentSourcesString(), it does not emit changedRecentSources.
    Q_INVOKABLE void resetRecentSourcesString();
    Q_INVOKABLE void resetLastSession();
    Q_INVOKABLE void resetLastBatchPath();
    // Puts back the word "empty", not a text of length zero.
    Q_INVOKABLE void resetVisibleHeaders();
    Q_INVOKABLE void resetAllowMultipleInstances();

    // The recent sources, newest first, kept in RecentSourcesString joined by "\n".
    QStringList getRecentSources() const;
    // Puts a path in front unless the list already holds it (compared without regard to
    // case); at most 25 entries are kept.
    void addRecentSource(const QString &path);
    // Replaces the list in the given order, so the caller puts the newest path first. Unlike
    // addRecentSource() it neither removes duplicates nor cuts the list; entries after the 25th
    // are stored but not returned.
    void setRecentSources(const QStringList &paths);

signals:
    // The change signals carry the new value and come only after a real change. A connection to an
    // object in another thread is queued, and the argument is then copied for delivery.
    void changedLanguage(SorvexLanguage value);
    void changedStartWithWindows(bool value);
    void changedBatchPath(const QString &value);
    void changedAutoStartBatchProcessing(bool value);
    void changedBatchToOneFile(bool value);
    void changedResultsAsGraphic(bool value);
    void changedShowAUsInResults(bool value);
    void changedShowPoseAnglesInResults(bool value);
    // Carries the clamped number: setGraphicSmoothing(25) sends 10, or nothing when the value was
    // 10 before.
    void changedGraphicSmoothing(int value);
    void changedGraphicHeight(int value);
    void changedShowFacePoints(bool value);
    void changedShowFaceBox(bool value);
    void changedShowEyeTracking(bool value);
    void changedShowShadowMap(bool value);
    void changedShowFixations(bool value);
    void changedFixationLength(int value);
    // Doubles are compared exactly, so even a tiny difference sends this signal.
    void changedPlume(double value);
    void changedEnableIpCamera(bool value);
    void changedAutoStartCamera(bool value);
    void changedExportPath(const QString &value);
    void changedRecordPath(const QString &value);
    void changedLiveResultsTCPFeed(bool value);
    void changedPenalty(double value);
    // Comes from the setter as well as from adding or setting the list, and always before
    // changedRecentSources when both are sent.
    void changedRecentSourcesString(const QString &value);
    void changedLastSession(const QString &value);
    void changedLastBatchPath(const QString &value);
    void changedVisibleHeaders(const QString &value);
    void changedAllowMultipleInstances(bool value);
    // Emitted after every add or set of the recent sources, changed or not.
    void changedRecentSources();

protected:
    // The path defaults, computed anew on each call.
    Q_INVOKABLE QString getDefBatchPath() const;
    // A folder "SorvexExport" inside the movies folder. Q_INVOKABLE lets code that reads the text
    // "getDefExportPath()" from the class information call it by name.
    Q_INVOKABLE QString getDefExportPath() const;
    // The same folder as getDefBatchPath().
    Q_INVOKABLE QString getDefRecordPath() const;

private:
    // The shared end of adding and setting: equal text returns at once, other text is assigned,
    // sent as changedRecentSourcesString and reported. The list signal is left to the callers,
    // which is why it can follow unchanged text.
    void storeRecentSources(const QString &text);

    // Members are initialised in the order they are declared, so each default has to stand before
    // the value that copies it; the other way round the value would copy something not yet set.
    // The suffix Default is part of the contract with the macros, which build the name from the
    // member's.
    SorvexLanguage m_languageDefault = ru_RU;
    SorvexLanguage m_language = m_languageDefault;
    bool m_startWithWindowsDefault = false;
    bool m_startWithWindows = m_startWithWindowsDefault;
    // Left empty here, because the path is computed; the constructor fills both members.
    QString m_batchPathDefault;
    QString m_batchPath = m_batchPathDefault;
    bool m_autoStartBatchProcessingDefault = false;
    bool m_autoStartBatchProcessing = m_autoStartBatchProcessingDefault;
    bool m_batchToOneFileDefault = false;
    bool m_batchToOneFile = m_batchToOneFileDefault;
    // Has to agree with ResultsAsGraphicDefault in the class information: the program starts with
    // this value, while a reader of the meta-object sees that text.
    bool m_resultsAsGraphicDefault = true;
    bool m_resultsAsGraphic = m_resultsAsGraphicDefault;
    bool m_showAUsInResultsDefault = true;
    bool m_showAUsInResults = m_showAUsInResultsDefault;
    bool m_showPoseAnglesInResultsDefault = true;
    bool m_showPoseAnglesInResults = m_showPoseAnglesInResultsDefault;
    int m_graphicSmoothingDefault = 3;
    // The setter clamps to these two members, not to the class information. The minimum must not
    // exceed the maximum, otherwise clampSetting() answers every input with the minimum.
    int m_graphicSmoothingMinimum = 1;
    int m_graphicSmoothingMaximum = 10;
    // Takes no part in clamping, which looks at the two limits only.
    int m_graphicSmoothingStep = 1;
    int m_graphicSmoothing = m_graphicSmoothingDefault;
    int m_graphicHeightDefault = 50;
    // A height of 0 cannot be set: anything below 20 is stored as 20.
    int m_graphicHeightMinimum = 20;
    int m_graphicHeightMaximum = 200;
    int m_graphicHeightStep = 1;
    int m_graphicHeight = m_graphicHeightDefault;
    bool m_showFacePointsDefault = true;
    bool m_showFacePoints = m_showFacePointsDefault;
    bool m_showFaceBoxDefault = true;
    bool m_showFaceBox = m_showFaceBoxDefault;
    // This property and the two after it are marked NotVisible in the class information, while the
    // other two of the category "4.ET" are not.
    bool m_showEyeTrackingDefault = false;
    bool m_showEyeTracking = m_showEyeTrackingDefault;
    bool m_showShadowMapDefault = false;
    bool m_showShadowMap = m_showShadowMapDefault;
    bool m_showFixationsDefault = false;
    bool m_showFixations = m_showFixationsDefault;
    // Milliseconds, by the suffix in the class information; 180 lies inside the range of 20 to
    // 500.
    int m_fixationLengthDefault = 180;
    int m_fixationLengthMinimum = 20;
    int m_fixationLengthMaximum = 500;
    int m_fixationLengthStep = 1;
    int m_fixationLength = m_fixationLengthDefault;
    double m_plumeDefault = 5.0;
    // Also the result for a value that is not a number, because clampSetting() tests for "not at
    // least the minimum".
    double m_plumeMinimum = 1.0;
    double m_plumeMaximum = 30.0;
    double m_plumeStep = 5.0;
    double m_plume = m_plumeDefault;
    bool m_enableIpCameraDefault = true;
    bool m_enableIpCamera = m_enableIpCameraDefault;
    bool m_autoStartCameraDefault = false;
    bool m_autoStartCamera = m_autoStartCameraDefault;
    // Filled by the constructor from getDefExportPath(), ending in a slash.
    QString m_exportPathDefault;
    QString m_exportPath = m_exportPathDefault;
    // Filled by the constructor from getDefRecordPath(), without an added slash.
    QString m_recordPathDefault;
    QString m_recordPath = m_recordPathDefault;
    bool m_liveResultsTCPFeedDefault = false;
    bool m_liveResultsTCPFeed = m_liveResultsTCPFeedDefault;
    double m_penaltyDefault = 0.2;
    // Keeps the penalty above zero whatever is loaded through the setter or typed in.
    double m_penaltyMinimum = 0.01;
    double m_penaltyMaximum = 100.0;
    double m_penaltyStep = 0.01;
    double m_penalty = m_penaltyDefault;
    QString m_recentSourcesStringDefault = QString();
    // Entries joined by a newline, newest first; the list is split from this text on each read, so
    // no second copy can fall out of step.
    QString m_recentSourcesString = m_recentSourcesStringDefault;
    QString m_lastSessionDefault = QString();
    QString m_lastSession = m_lastSessionDefault;
    QString m_lastBatchPathDefault = QString();
    QString m_lastBatchPath = m_lastBatchPathDefault;
    // A marker word, stored and compared like any other text. Code that tests for it depends on
    // this exact spelling.
    QString m_visibleHeadersDefault = QStringLiteral("empty");
    QString m_visibleHeaders = m_visibleHeadersDefault;
    // The macros also read the defaults through these members at reset time, so they have to stay
    // as members even where the value seems fixed.
    bool m_allowMultipleInstancesDefault = false;
    bool m_allowMultipleInstances = m_allowMultipleInstancesDefault;
};
