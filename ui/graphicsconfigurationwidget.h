#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>

class QCheckBox;

// The dialog in which the user chooses the graph rows of the analysis tabs: one box per row
// title, grouped in columns under a bold tristate group box. The chosen set is stored in the
// VisibleHeaders setting when the dialog goes.
//
// Threading: GUI thread.
class GraphicsConfigurationWidget : public QDialog
{
    Q_OBJECT

public:
    GraphicsConfigurationWidget(bool hasEyeTracking, bool hasNpd, QWidget *parent = nullptr);
    ~GraphicsConfigurationWidget() override;

    QSet<QString> visibleHeaders() const { return m_visibleHeaders; }
    // The group boxes in column order, and the member boxes of each.
    QList<QCheckBox *> groupBoxes() const { return m_groups; }
    QList<QCheckBox *> members(QCheckBox *group) const { return m_groupMembers.value(group); }

    static QStringList angleTitles();
    static QStringList eyeTrackingTitles();
    static QStringList npdTitles();
    // The titles of a VisibleHeaders text in the current language: a title as any built-in
    // catalogue spells it reads as its counterpart, so a change of language keeps the rows.
    static QSet<QString> currentTitles(const QString &stored);
    // currentTitles of the stored setting.
    static QSet<QString> storedHeaders();

private:
    void addGroup(const QString &title, const QStringList &members);
    QCheckBox *createCheckBox(const QString &title);
    void updateGroupState(const QString &title, QCheckBox *group, bool checked);

    QSet<QString> m_visibleHeaders;
    QHash<QCheckBox *, QList<QCheckBox *>> m_groupMembers;
    QList<QCheckBox *> m_groups;
};
