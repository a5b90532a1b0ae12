#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>

// The interface the generic settings editor works on: a QObject whose settings are its
// Q_PROPERTYs, described by the class-info entries of its meta-object (property name
// followed by "Category", "Default", "Minimum", "Maximum", ...).
//
// Values go through the properties' READ and WRITE functions, so a subclass's setter
// clamps and signals whatever the caller is. Threading: the object belongs to the thread
// it lives on; these calls are not synchronised.
class AbstractSettings : public QObject
{
    Q_OBJECT
public:
    explicit AbstractSettings(QObject *parent = nullptr);

    // The meta-object whose properties and class info describe the settings.
    virtual const QMetaObject *metaDescriptor() const;
    // The property's value; an invalid QVariant for an unknown name.
    virtual QVariant getValue(const QString &name) const;
    // Writes the property through its setter. False for an unknown or read-only property
    // or a value that does not convert to the property's type.
    virtual bool setValue(const QString &name, const QVariant &value);
    virtual bool containsProperty(const QString &name) const;

protected:
    // The index of a settings property (declared by a subclass), -1 for other names,
    // including QObject's own "objectName".
    int settingsPropertyIndex(const QString &name) const;
};
