#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

class CatalogueCamera;

// The devices the recorder and screencast controls offer, as their source lists them:
// duplicates, odd names and oversized resolutions included; the controls apply the
// listing rules. Two sources stand behind it: the system's devices and a virtual
// catalogue of synthetic ones (LiveOptions chooses).
//
// Threading: GUI thread.
class DeviceCatalogue : public QObject
{
    Q_OBJECT

public:
    struct Screen
    {
        QString name; // the system's name of the screen
        QRect geometry; // in virtual-desktop pixels
    };

    explicit DeviceCatalogue(QObject *parent = nullptr);

    // The catalogue LiveOptions chooses.
    static DeviceCatalogue *create(QObject *parent);

    // New camera objects, children of owner, in the source's order.
    virtual QList<CatalogueCamera *> cameras(QObject *owner) const = 0;
    // Microphone names as the source lists them, in its order.
    virtual QStringList microphones() const = 0;
    // The application's screens.
    virtual QList<Screen> screens() const;
};
