#pragma once

#include <QMenu>

class QActionGroup;
class QSpinBox;

// The view menu of a project tab: check boxes and number fields bound to the display
// settings that the analysis views follow. Each entry shows its setting's value, follows its
// change signal and writes the setting when changed.
//
// Threading: GUI thread.
class ViewMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ViewMenu(QWidget *parent = nullptr);

    // The check box of a boolean setting (ShowFacePoints, ShowEyeTracking, ...), or null.
    QAction *checkBox(const QString &setting) const;
    QSpinBox *smoothingBox() const { return m_smoothing; }
    QSpinBox *heightBox() const { return m_height; }
    QMenu *eyeTrackingMenu() const { return m_eyeTracking; }

private:
    QAction *addCheckBox(QMenu *menu, const QString &setting, const QString &text);
    QSpinBox *addNumberRow(const QString &setting, const QString &suffix);

    QSpinBox *m_smoothing = nullptr;
    QSpinBox *m_height = nullptr;
    QMenu *m_eyeTracking = nullptr;
    QActionGroup *m_eyeGroup = nullptr;
};
