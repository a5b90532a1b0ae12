/*
 * Presents ten options of person identification as Qt properties: the main switch, a score
 * threshold, and three checks (blur, angles, AUs), each with its own switch and limits. An option
 * is spelled out several times, as class info text, a property line, accessors, a signal and
 * members, and a new one must be added in all these places. A switch has a default and a value; a
 * number also has a minimum, a maximum and a step. Class info is plain text for the meta-object,
 * so the compiler does not compare it with the members.
 */
#pragma once

#include "kxsettings.h"

#include <QString>

// The options of person identification, stored in settingsFolder() followed by
// "Identification.xml". Each property P has getP, setP, resetP and the signal changedP;
// setters clamp numbers, ignore unchanged values and store the file.
//
// Threading: lives on the GUI thread and is changed only there.
class IdentificationSettings : public KXSettings
{
    Q_OBJECT
    // One line per entry; moc reads these as plain text.
    // clang-format off
    Q_CLASSINFO("IsIdentificationEnabledDefault", "false")
    Q_CLASSINFO("IsIdentificationEnabledEditable", "true")
    Q_CLASSINFO("IdentificationThresholdDefault", "70")
    Q_CLASSINFO("IdentificationThresholdMinimum", "10")
    Q_CLASSINFO("IdentificationThresholdMaximum", "100")
    Q_CLASSINFO("IdentificationThresholdStep", "1")
    Q_CLASSINFO("IdentificationThresholdSuffix", "%")
    Q_CLASSINFO("IdentificationThresholdEditable", "true")
    Q_CLASSINFO("CheckForBlurDefault", "true")
    Q_CLASSINFO("CheckForBlurEditable", "true")
    Q_CLASSINFO("BlurThresholdDefault", "50")
    Q_CLASSINFO("BlurThresholdMinimum", "1")
    Q_CLASSINFO("BlurThresholdMaximum", "100")
    Q_CLASSINFO("BlurThresholdStep", "1")
    Q_CLASSINFO("BlurThresholdSuffix", "%")
    Q_CLASSINFO("BlurThresholdEditable", "true")
    Q_CLASSINFO("CheckAnglesDefault", "true")
    Q_CLASSINFO("CheckAnglesEditable", "true")
    Q_CLASSINFO("MaxAngleXDefault", "20")
    Q_CLASSINFO("MaxAngleXMinimum", "1")
    Q_CLASSINFO("MaxAngleXMaximum", "100")
    Q_CLASSINFO("MaxAngleXStep", "1")
    Q_CLASSINFO("MaxAngleXSuffix", "!-°")
    Q_CLASSINFO("MaxAngleXEditable", "true")
    Q_CLASSINFO("MaxAngleYDefault", "20")
    Q_CLASSINFO("MaxAngleYMinimum", "1")
    Q_CLASSINFO("MaxAngleYMaximum", "100")
    Q_CLASSINFO("MaxAngleYStep", "1")
    Q_CLASSINFO("MaxAngleYSuffix", "!-°")
    Q_CLASSINFO("MaxAngleYEditable", "true")
    Q_CLASSINFO("MaxAngleZDefault", "20")
    Q_CLASSINFO("MaxAngleZMinimum", "1")
    Q_CLASSINFO("MaxAngleZMaximum", "100")
    Q_CLASSINFO("MaxAngleZStep", "1")
    Q_CLASSINFO("MaxAngleZSuffix", "!-°")
    Q_CLASSINFO("MaxAngleZEditable", "true")
    Q_CLASSINFO("CheckAUsDefault", "true")
    Q_CLASSINFO("CheckAUsEditable", "true")
    Q_CLASSINFO("MaxAUValueDefault", "25")
    Q_CLASSINFO("MaxAUValueMinimum", "1")
    Q_CLASSINFO("MaxAUValueMaximum", "100")
    Q_CLASSINFO("MaxAUValueStep", "1")
    Q_CLASSINFO("MaxAUValueSuffix", "%")
    Q_CLASSINFO("MaxAUValueEditable", "true")

    Q_PROPERTY(bool IsIdentificationEnabled READ getIsIdentificationEnabled WRITE setIsIdentificationEnabled RESET resetIsIdentificationEnabled NOTIFY changedIsIdentificationEnabled)
    Q_PROPERTY(int IdentificationThreshold READ getIdentificationThreshold WRITE setIdentificationThreshold RESET resetIdentificationThreshold NOTIFY changedIdentificationThreshold)
    Q_PROPERTY(bool CheckForBlur READ getCheckForBlur WRITE setCheckForBlur RESET resetCheckForBlur NOTIFY changedCheckForBlur)
    Q_PROPERTY(int BlurThreshold READ getBlurThreshold WRITE setBlurThreshold RESET resetBlurThreshold NOTIFY changedBlurThreshold)
    Q_PROPERTY(bool CheckAngles READ getCheckAngles WRITE setCheckAngles RESET resetCheckAngles NOTIFY changedCheckAngles)
    Q_PROPERTY(int MaxAngleX READ getMaxAngleX WRITE setMaxAngleX RESET resetMaxAngleX NOTIFY changedMaxAngleX)
    Q_PROPERTY(int MaxAngleY READ getMaxAngleY WRITE setMaxAngleY RESET resetMaxAngleY NOTIFY changedMaxAngleY)
    Q_PROPERTY(int MaxAngleZ READ getMaxAngleZ WRITE setMaxAngleZ RESET resetMaxAngleZ NOTIFY changedMaxAngleZ)
    Q_PROPERTY(bool CheckAUs READ getCheckAUs WRITE setCheckAUs RESET resetCheckAUs NOTIFY changedCheckAUs)
    Q_PROPERTY(int MaxAUValue READ getMaxAUValue WRITE setMaxAUValue RESET resetMaxAUValue NOTIFY changedMaxAUValue)
    // clang-format on

public:
    // Creates an object with values of its own for the same file, so code that wants the shared
    // options goes through instance().
    explicit IdentificationSettings(QObject *parent = nullptr);

    // The process-wide object, created and loaded by the first call, never destroyed.
    static IdentificationSettings *instance();

    // The accessors are invokable as well as READ functions, so they can also be called by name
    // through the meta-object.
    Q_INVOKABLE bool getIsIdentificationEnabled() const;
    // In percent, 10 to 100. FaceIdentifier does not read it: that class starts from its own
    // threshold of 80 until setThreshold() is called.
    Q_INVOKABLE int getIdentificationThreshold() const;
    Q_INVOKABLE bool getCheckForBlur() const;
    Q_INVOKABLE int getBlurThreshold() const;
    Q_INVOKABLE bool getCheckAngles() const;
    // One limit for each axis, all three with the range 1 to 100 and the default 20.
    Q_INVOKABLE int getMaxAngleX() const;
    Q_INVOKABLE int getMaxAngleY() const;
    Q_INVOKABLE int getMaxAngleZ() const;
    Q_INVOKABLE bool getCheckAUs() const;
    Q_INVOKABLE int getMaxAUValue() const;

    Q_INVOKABLE void setIsIdentificationEnabled(bool value);
    // Clamped to the range of the option: 5 becomes 10 and 120 becomes 100.
    Q_INVOKABLE void setIdentificationThreshold(int value);
    Q_INVOKABLE void setCheckForBlur(bool value);
    Q_INVOKABLE void setBlurThreshold(int value);
    Q_INVOKABLE void setCheckAngles(bool value);
    // 0 is raised to 1; turning the angle check off is the part of CheckAngles, not of a limit.
    Q_INVOKABLE void setMaxAngleX(int value);
    Q_INVOKABLE void setMaxAngleY(int value);
    Q_INVOKABLE void setMaxAngleZ(int value);
    Q_INVOKABLE void setCheckAUs(bool value);
    Q_INVOKABLE void setMaxAUValue(int value);

    // RESET functions of the properties: they go back to the value of the default member, here
    // false.
    Q_INVOKABLE void resetIsIdentificationEnabled();
    Q_INVOKABLE void resetIdentificationThreshold();
    Q_INVOKABLE void resetCheckForBlur();
    Q_INVOKABLE void resetBlurThreshold();
    Q_INVOKABLE void resetCheckAngles();
    Q_INVOKABLE void resetMaxAngleX();
    Q_INVOKABLE void resetMaxAngleY();
    Q_INVOKABLE void resetMaxAngleZ();
    Q_INVOKABLE void resetCheckAUs();
    Q_INVOKABLE void resetMaxAUValue();

signals:
    // A notify signal may carry one argument at most, which must have the type of its property:
    // bool for the switches, int for the numbers.
    void changedIsIdentificationEnabled(bool value);
    void changedIdentificationThreshold(int value);
    void changedCheckForBlur(bool value);
    void changedBlurThreshold(int value);
    void changedCheckAngles(bool value);
    void changedMaxAngleX(int value);
    void changedMaxAngleY(int value);
    void changedMaxAngleZ(int value);
    void changedCheckAUs(bool value);
    void changedMaxAUValue(int value);

private:
    // Each default is declared before the value that copies it, since members are initialised in
    // the order of declaration; swapping the two would read an uninitialised member.
    bool m_isIdentificationEnabledDefault = false;
    bool m_isIdentificationEnabled = m_isIdentificationEnabledDefault;
    int m_identificationThresholdDefault = 70;
    // The limits repeat the class info texts ("10" and "100" here), and both must be changed
    // together.
    int m_identificationThresholdMinimum = 10;
    int m_identificationThresholdMaximum = 100;
    int m_identificationThresholdStep = 1;
    int m_identificationThreshold = m_identificationThresholdDefault;
    bool m_checkForBlurDefault = true;
    bool m_checkForBlur = m_checkForBlurDefault;
    int m_blurThresholdDefault = 50;
    int m_blurThresholdMinimum = 1;
    int m_blurThresholdMaximum = 100;
    int m_blurThresholdStep = 1;
    int m_blurThreshold = m_blurThresholdDefault;
    bool m_checkAnglesDefault = true;
    bool m_checkAngles = m_checkAnglesDefault;
    // In degrees, going by the sign in the class info suffix.
    int m_maxAngleXDefault = 20;
    int m_maxAngleXMinimum = 1;
    int m_maxAngleXMaximum = 100;
    int m_maxAngleXStep = 1;
    int m_maxAngleX = m_maxAngleXDefault;
    int m_maxAngleYDefault = 20;
    int m_maxAngleYMinimum = 1;
    int m_maxAngleYMaximum = 100;
    int m_maxAngleYStep = 1;
    int m_maxAngleY = m_maxAngleYDefault;
    int m_maxAngleZDefault = 20;
    int m_maxAngleZMinimum = 1;
    int m_maxAngleZMaximum = 100;
    int m_maxAngleZStep = 1;
    int m_maxAngleZ = m_maxAngleZDefault;
    // All three checks start on, while identification itself starts off.
    bool m_checkAUsDefault = true;
    bool m_checkAUs = m_checkAUsDefault;
    // A percentage with the range of BlurThreshold, 1 to 100, but a lower default.
    int m_maxAUValueDefault = 25;
    int m_maxAUValueMinimum = 1;
    int m_maxAUValueMaximum = 100;
    int m_maxAUValueStep = 1;
    int m_maxAUValue = m_maxAUValueDefault;
};
