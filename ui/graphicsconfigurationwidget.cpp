/*
 * Builds the columns of check boxes and keeps three things in step: the member boxes, their group
 * box and the set of chosen titles. A click on a member runs updateGroupState, which updates the
 * set and then the group box; a click on a group box sets its members, and each change takes that
 * same path. The set is read from the settings at the start and written back by the destructor,
 * however the dialog was closed.
 */
#include "graphicsconfigurationwidget.h"

#include "emotionvocabulary.h"
#include "faceprocessor.h"
#include "sorvexsettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

GraphicsConfigurationWidget::GraphicsConfigurationWidget(bool hasEyeTracking, bool hasNpd,
                                                         QWidget *parent)
    : QDialog(parent)
{
    const QStringList stored =
        SorvexSettings::instance()->getVisibleHeaders().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Titles of groups that are not shown, such as the tracker ones, stay in this set because no
    // box removes them, so they survive the save.
    m_visibleHeaders = QSet<QString>(stored.begin(), stored.end());
    // Installs itself as the dialog's layout; addGroup gets it back through layout().
    new QHBoxLayout(this);

    QStringList emotions;
    for (int e = 0; e < emotionCount; ++e)
        emotions << emotionDisplayName(e);
    QStringList aus;
    const QMap<int, QString> descriptions = FaceProcessor::AUDescriptions();
    const QMap<QString, int> names = FaceProcessor::AUNames();
    // The map is walked in the text order of its keys, which sets the order of the boxes.
    for (auto it = names.begin(); it != names.end(); ++it)
        aus << it.key() + QLatin1Char(' ') + descriptions.value(it.value());
    addGroup(tr("Все эмоции"), emotions);
    addGroup(tr("Все двигательные юниты"), aus);
    addGroup(tr("Все углы"), angleTitles());
    if (hasEyeTracking)
        addGroup(tr("Данные трекера"), eyeTrackingTitles());
    if (hasNpd)
        addGroup(tr("Все данные NPD"), npdTitles());
}

GraphicsConfigurationWidget::~GraphicsConfigurationWidget()
{
    // The text ends with a separator; SkipEmptyParts in the constructor drops the empty part this
    // makes.
    QString text;
    for (const QString &title : qAsConst(m_visibleHeaders))
        text += title + QLatin1Char(';');
    SorvexSettings::instance()->setVisibleHeaders(text);
}

QStringList GraphicsConfigurationWidget::angleTitles()
{
    return { tr("Наклон по вертикали (x)"), tr("Поворот по горизонтали (y)"),
             tr("Вращение головы (z)") };
}

QStringList GraphicsConfigurationWidget::eyeTrackingTitles()
{
    return { tr("Взгляд (x)"), tr("Взгляд (y)"), tr("Левый зрачок (mm)"),
             tr("Правый зрачок (mm)") };
}

QStringList GraphicsConfigurationWidget::npdTitles()
{
    return { tr("concentration"), tr("meditation") };
}

void GraphicsConfigurationWidget::addGroup(const QString &title, const QStringList &members)
{
    auto *column = new QVBoxLayout;
    QCheckBox *group = createCheckBox(title);
    group->setStyleSheet(QStringLiteral("QCheckBox { font: bold }"));
    column->addWidget(group);
    m_groups << group;
    for (const QString &member : members) {
        auto *box = new QCheckBox(member, this);
        // Set before the connection is made, so restoring the stored state does not run
        // updateGroupState before the box is in its group's list.
        box->setChecked(m_visibleHeaders.contains(member));
        connect(box, &QCheckBox::toggled, this,
                [this, member, group](bool checked) { updateGroupState(member, group, checked); });
        m_groupMembers[group] << box;
        column->addWidget(box);
        updateGroupState(member, group, box->isChecked());
    }
    column->addStretch();
    static_cast<QHBoxLayout *>(layout())->addLayout(column);
}

QCheckBox *GraphicsConfigurationWidget::createCheckBox(const QString &title)
{
    auto *group = new QCheckBox(title, this);
    group->setTristate(false);
    connect(group, &QCheckBox::stateChanged, this, [this, group](int state) {
        // A partial state only reflects mixed members and must not be passed down to them.
        if (state == Qt::PartiallyChecked)
            return;
        const QList<QCheckBox *> boxes = m_groupMembers.value(group);
        for (QCheckBox *box : boxes)
            box->setCheckState(Qt::CheckState(state));
    });
    return group;
}

void GraphicsConfigurationWidget::updateGroupState(const QString &title, QCheckBox *group,
                                                   bool checked)
{
    if (checked)
        m_visibleHeaders.insert(title);
    else
        m_visibleHeaders.remove(title);
    // The group shows the members' common state, or partial when they differ: with boxes checked,
    // unchecked, unchecked, first is Checked, same turns false and the group becomes partially
    // checked.
    const QList<QCheckBox *> boxes = m_groupMembers.value(group);
    const Qt::CheckState first = boxes.isEmpty() ? Qt::Unchecked : boxes.first()->checkState();
    bool same = true;
    for (QCheckBox *box : boxes)
        same = same && box->checkState() == first;
    // The group box only follows its members here; unblocked, the change would be handled like a
    // click and sent back down to them.
    const QSignalBlocker blocker(group);
    if (same) {
        // Tristate is on only while the members differ, so a click on a uniform group switches
        // between all and none.
        group->setTristate(false);
        group->setCheckState(first);
    } else {
        group->setTristate(true);
        group->setCheckState(Qt::PartiallyChecked);
    }
}
