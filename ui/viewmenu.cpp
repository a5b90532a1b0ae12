/*
 * Builds a menu whose check boxes and number fields stay tied to the properties of the one
 * SorvexSettings instance. The constructor adds the entries in display order, and two helpers do
 * the binding by property name: each loads the current value first and then follows the property's
 * change signal. An edit in the menu travels to the settings setter, and the resulting signal
 * comes back to the entry, where an equal value ends the loop. Check boxes connect their own
 * write-back, while the constructor connects the two number fields to typed setters.
 */
#include "viewmenu.h"

#include "sorvexsettings.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaClassInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSpinBox>
#include <QWidgetAction>

namespace {

// A number of the settings' class information, such as "GraphicHeightMinimum".
int classInfoNumber(const QString &setting, const char *entry, int fallback)
{
    // The static meta-object is enough here because class information belongs to the class, so no
    // settings instance is needed.
    const QMetaObject &meta = SorvexSettings::staticMetaObject;
    const int index =
        meta.indexOfClassInfo((setting + QLatin1String(entry)).toLatin1().constData());
    // A missing entry and one that is not a whole number both end in the fallback. For example,
    // "GraphicHeight" with "Minimum" looks up "GraphicHeightMinimum" and gives 0 if that is
    // absent.
    if (index < 0)
        return fallback;
    bool ok = false;
    const int value = QString::fromLatin1(meta.classInfo(index).value()).toInt(&ok);
    return ok ? value : fallback;
}

// The receiver's slot shows the setting's new value whenever it changes, so the menu and the
// settings editor never disagree. Writing the shown value back through the setter is then a
// no-op, as the setter ignores an unchanged value.
void followSetting(const QString &setting, QObject *receiver, const char *slot)
{
    SorvexSettings *settings = SorvexSettings::instance();
    const QMetaObject *meta = settings->metaObject();
    const QMetaProperty property =
        meta->property(meta->indexOfProperty(setting.toLatin1().constData()));
    const QMetaObject *target = receiver->metaObject();
    const QMetaMethod method = target->method(target->indexOfSlot(slot));
    // An unknown property or slot name gives index -1 and so an invalid object, and no connection
    // is made. The slot text must therefore be a normalized signature such as "setValue(int)".
    if (!property.hasNotifySignal() || !method.isValid())
        return;
    QObject::connect(settings, property.notifySignal(), receiver, method);
}

} // namespace

ViewMenu::ViewMenu(QWidget *parent) : QMenu(parent)
{
    setTitle(tr("Вид"));
    auto generic = [](const char *name) {
        return QCoreApplication::translate("Generic", name);
    };

    addCheckBox(this, QStringLiteral("ShowFacePoints"), generic("ShowFacePoints"));
    addCheckBox(this, QStringLiteral("ShowFaceBox"), generic("ShowFaceBox"));
    addCheckBox(this, QStringLiteral("ResultsAsGraphic"), generic("ResultsAsGraphic"));
    addSeparator();
    addCheckBox(this, QStringLiteral("ShowAUsInResults"), generic("ShowAUsInResults"));
    addCheckBox(this, QStringLiteral("ShowPoseAnglesInResults"),
                generic("ShowPoseAnglesInResults"));
    addSeparator();
    m_smoothing = addNumberRow(QStringLiteral("GraphicSmoothing"), QString());
    m_height = addNumberRow(QStringLiteral("GraphicHeight"), tr("px"));
    addSeparator();

    m_eyeTracking = addMenu(tr("Трекинг глаз"));
    m_eyeGroup = new QActionGroup(this);
    // A QActionGroup is exclusive by default, so without this ticking one overlay would untick the
    // others.
    m_eyeGroup->setExclusive(false);
    m_eyeGroup->addAction(
        addCheckBox(m_eyeTracking, QStringLiteral("ShowEyeTracking"), tr("Трекинг глаз")));
    m_eyeGroup->addAction(
        addCheckBox(m_eyeTracking, QStringLiteral("ShowShadowMap"), tr("Теневая карта")));
    m_eyeGroup->addAction(
        addCheckBox(m_eyeTracking, QStringLiteral("ShowFixations"), tr("Фиксации")));

    SorvexSettings *settings = SorvexSettings::instance();
    // Connected only after both rows hold their starting values, so filling them does not write to
    // the settings.
    connect(m_smoothing, QOverload<int>::of(&QSpinBox::valueChanged), settings,
            &SorvexSettings::setGraphicSmoothing);
    connect(m_height, QOverload<int>::of(&QSpinBox::valueChanged), settings,
            &SorvexSettings::setGraphicHeight);
}

QAction *ViewMenu::addCheckBox(QMenu *menu, const QString &setting, const QString &text)
{
    SorvexSettings *settings = SorvexSettings::instance();
    QAction *action = menu->addAction(text);
    action->setCheckable(true);
    // Set before toggled is connected, so loading the stored state does not write it back.
    action->setChecked(settings->getValue(setting).toBool());
    // The setting's name doubles as the object name, which is the key checkBox() searches for.
    action->setObjectName(setting);
    followSetting(setting, action, "setChecked(bool)");
    // Through the property's setter: an unchanged value does nothing, a new one is stored,
    // announced and saved.
    connect(action, &QAction::toggled, settings,
            [settings, setting](bool checked) { settings->setValue(setting, checked); });
    return action;
}

QSpinBox *ViewMenu::addNumberRow(const QString &setting, const QString &suffix)
{
    auto *row = new QWidget(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(32, 0, 0, 0);
    auto *label =
        new QLabel(QCoreApplication::translate("Generic", setting.toLatin1().constData()), row);
    auto *box = new QSpinBox(row);
    // The range comes before the value because a spin box clamps to its current range: with the
    // default 0 to 99, a stored 150 would become 99.
    box->setRange(classInfoNumber(setting, "Minimum", 0), classInfoNumber(setting, "Maximum", 100));
    box->setSuffix(suffix);
    box->setValue(SorvexSettings::instance()->getValue(setting).toInt());
    followSetting(setting, box, "setValue(int)");
    layout->addWidget(label);
    layout->addWidget(box, 100, Qt::AlignLeft);

    auto *action = new QWidgetAction(this);
    // The action takes ownership of the row, and with it the label and the box.
    action->setDefaultWidget(row);
    addAction(action);
    return box;
}

QAction *ViewMenu::checkBox(const QString &setting) const
{
    // The search is recursive, so it also reaches the actions owned by the eye-tracking submenu.
    return findChild<QAction *>(setting);
}
