/*
 * Reads and writes settings by name through Qt's property system; reading, writing and the
 * existence check all resolve the name in settingsPropertyIndex, so they agree on which names
 * count.
 */
#include "abstractsettings.h"

#include <QMetaProperty>

AbstractSettings::AbstractSettings(QObject *parent) : QObject(parent) { }

const QMetaObject *AbstractSettings::metaDescriptor() const
{
    return metaObject();
}

QVariant AbstractSettings::getValue(const QString &name) const
{
    const int index = settingsPropertyIndex(name);
    if (index < 0)
        return QVariant();
    return metaDescriptor()->property(index).read(this);
}

bool AbstractSettings::setValue(const QString &name, const QVariant &value)
{
    const int index = settingsPropertyIndex(name);
    if (index < 0)
        return false;
    QMetaProperty property = metaDescriptor()->property(index);
    if (!property.isWritable())
        return false;
    return property.write(this, value);
}

bool AbstractSettings::containsProperty(const QString &name) const
{
    return settingsPropertyIndex(name) >= 0;
}

int AbstractSettings::settingsPropertyIndex(const QString &name) const
{
    const QMetaObject *meta = metaDescriptor();
    const int index = meta->indexOfProperty(name.toUtf8().constData());
    // Inherited properties come first in Qt's numbering and an unknown name gives -1, so one
    // comparison rejects both. With objectName as the only inherited property the count is 1:
    // index 0 fails, index 1 passes.
    if (index < AbstractSettings::staticMetaObject.propertyCount())
        return -1;
    return index;
}
